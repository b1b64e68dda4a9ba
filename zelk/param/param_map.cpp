/*
 * Implements the typed option entries and the map that holds them. Each ParamGeneric<T> or
 * ParamSwitch binds a long name, an optional short name and a description to a variable the caller
 * owns. Its analyze() converts text into that variable, and printValue() writes the variable out.
 * The Registrar call operators build the entry that matches the pointer type and pass it to
 * ParamMap::add. add() refuses null entries, empty long names, names containing '=' and
 * duplicates. The map keeps its entries in registration order, plus lookup tables by long and
 * short name, which the parsers and the help and value printers use.
 */
#include "zelk/param/param_map.h"

#include <cassert>
#include <iostream>
#include <sstream>

#include "zelk/util/internal/printable.h"
#include "zelk/util/report.h"

namespace zelk {

namespace {

// Accepts exactly what a stream read of T accepts when leading blanks are not
// skipped and the whole text has to be consumed.
template <typename T>
bool convertWholeText(const std::string& text, T* result) {
    // One stream for every conversion: a server parameter message converts a
    // few hundred values, and building a stream each time dominated the cost.
    static std::istringstream is;
    // clear() drops the fail and eof bits left by the previous conversion. There is one such
    // stream for each T.
    is.clear();
    is.str(text);
    // Setting dec without skipws means " 5" is refused, and "0x10" as an int reads 0 and stops at
    // 'x'.
    is.flags(std::ios::dec);  // the defaults less skipws
    // The result is written only after a full conversion, so on refusal the option keeps its
    // previous value.
    T value{};
    is >> value;
    // A partial read such as "5x" passes the >> but leaves 'x' for peek(), so it is refused. Empty
    // text fails the read itself.
    if (is.fail() || is.peek() != std::istringstream::traits_type::eof()) {
        reportErr() << "bad lexical cast: source type value could not be interpreted as target"
                    << "  [" << Printable{text} << "]" << std::endl;
        return false;
    }
    *result = value;
    return true;
}

// The words are case-sensitive, so "True" or "ON" are refused.
bool isTrueWord(const std::string& s) { return s == "true" || s == "on" || s == "1" || s == "yes"; }

bool isFalseWord(const std::string& s) {
    return s == "false" || s == "off" || s == "0" || s == "no";
}

bool convertText(const std::string& text, int* result) { return convertWholeText(text, result); }

bool convertText(const std::string& text, double* result) { return convertWholeText(text, result); }

// For a plain bool option the empty text is refused, whereas ParamSwitch treats it as true.
bool convertText(const std::string& text, bool* result) {
    // The empty text is refused silently so that each parser reports it with
    // its own context.
    if (text.empty()) {
        return false;
    }
    if (isTrueWord(text)) {
        *result = true;
        return true;
    }
    if (isFalseWord(text)) {
        *result = false;
        return true;
    }
    reportErr() << "param_map.cpp:" << __LINE__
                << " ***ERROR*** Unexpected value string: type bool. [" << Printable{text} << "]"
                << std::endl;
    return false;
}

// A string option accepts any text, the empty text included.
bool convertText(const std::string& text, std::string* result) {
    *result = text;
    return true;
}

template <typename T>
std::ostream& writeValue(std::ostream& os, const T& value) {
    return os << value;
}

// This overload prints plain bools as true/false and leaves boolalpha set on os. Switches print
// on/off instead.
std::ostream& writeValue(std::ostream& os, bool value) { return os << std::boolalpha << value; }

}  // namespace

ParamEntry::ParamEntry(const std::string& long_name, const std::string& short_name,
                       const std::string& description)
    : M_long_name(long_name), M_short_name(short_name), M_description(description) {}

ParamEntry::~ParamEntry() = default;

bool ParamEntry::isSwitch() const { return false; }

// The value is rendered through printValue, so printHelp can compare it as text with
// defaultText().
std::string ParamEntry::valueText() const {
    std::ostringstream os;
    printValue(os);
    return os.str();
}

template <typename T>
ParamGeneric<T>::ParamGeneric(const std::string& long_name, const std::string& short_name,
                              T* value_ptr, const std::string& description)
    : ParamEntry(long_name, short_name, description), M_value_ptr(value_ptr) {
    // rememberDefault() runs in the body, after M_value_ptr has been set from value_ptr.
    assert(value_ptr);
    rememberDefault();
}

template <typename T>
bool ParamGeneric<T>::analyze(const std::string& value_str) {
    return convertText(value_str, M_value_ptr);
}

template <typename T>
std::ostream& ParamGeneric<T>::printValue(std::ostream& os) const {
    return writeValue(os, *M_value_ptr);
}

// The member definitions live only in this file, so these four types are the ParamGeneric
// instantiations available to other files.
template class ParamGeneric<int>;
template class ParamGeneric<double>;
template class ParamGeneric<bool>;
template class ParamGeneric<std::string>;

ParamSwitch::ParamSwitch(const std::string& long_name, const std::string& short_name,
                         bool* value_ptr, const std::string& description)
    : ParamEntry(long_name, short_name, description), M_value_ptr(value_ptr) {
    assert(value_ptr);
    rememberDefault();
}

bool ParamSwitch::isSwitch() const { return true; }

// The empty text is what the command-line parser passes for a switch given without a value, and
// what a config line that holds only the name yields. Both set the switch on.
bool ParamSwitch::analyze(const std::string& value_str) {
    if (value_str.empty() || isTrueWord(value_str)) {
        *M_value_ptr = true;
        return true;
    }
    if (isFalseWord(value_str)) {
        *M_value_ptr = false;
        return true;
    }
    reportErr() << "param_map.cpp:" << __LINE__
                << " ***ERROR*** Unexpected value string: type switch. [" << Printable{value_str}
                << "]" << std::endl;
    return false;
}

std::ostream& ParamSwitch::printValue(std::ostream& os) const {
    return os << (*M_value_ptr ? "on" : "off");
}

BoolSwitch::BoolSwitch(bool* ptr) : M_value_ptr(ptr) { assert(ptr); }

Registrar::Registrar(ParamMap& param_map) : M_param_map(param_map) {}

namespace {

// A null variable pointer is reported and nothing is added. A null description becomes "". The
// Registrar operators ignore the returned flag.
template <typename Entry, typename Ptr>
bool registerEntry(ParamMap& map, const std::string& long_name, const std::string& short_name,
                   Ptr* value, const char* description) {
    if (!value) {
        reportErr() << "***ERROR*** detected null pointer for the option " << long_name
                    << std::endl;
        return false;
    }
    map.add(std::make_shared<Entry>(long_name, short_name, value, description ? description : ""));
    return true;
}

}  // namespace

// Returning *this lets registrations chain, as in add()("port", "p", &port, "...")("host", "h",
// &host, "...").
Registrar& Registrar::operator()(const std::string& long_name, const std::string& short_name,
                                 int* value, const char* description) {
    registerEntry<ParamGeneric<int>>(M_param_map, long_name, short_name, value, description);
    return *this;
}

Registrar& Registrar::operator()(const std::string& long_name, const std::string& short_name,
                                 double* value, const char* description) {
    registerEntry<ParamGeneric<double>>(M_param_map, long_name, short_name, value, description);
    return *this;
}

Registrar& Registrar::operator()(const std::string& long_name, const std::string& short_name,
                                 bool* value, const char* description) {
    registerEntry<ParamGeneric<bool>>(M_param_map, long_name, short_name, value, description);
    return *this;
}

Registrar& Registrar::operator()(const std::string& long_name, const std::string& short_name,
                                 std::string* value, const char* description) {
    registerEntry<ParamGeneric<std::string>>(M_param_map, long_name, short_name, value,
                                             description);
    return *this;
}

// Wrapping the pointer in BoolSwitch selects this overload and a ParamSwitch, instead of the bool*
// overload that builds ParamGeneric<bool>.
Registrar& Registrar::operator()(const std::string& long_name, const std::string& short_name,
                                 BoolSwitch value, const char* description) {
    registerEntry<ParamSwitch>(M_param_map, long_name, short_name, value.ptr(), description);
    return *this;
}

ParamMap::ParamMap(const std::string& group_name) : M_registrar(*this), M_group_name(group_name) {}

Registrar& ParamMap::add() { return M_registrar; }

// Every refusal still returns the registrar, so a chain of registrations goes on past a rejected
// one. The checks run in order: null, empty long name, '=' in either name, then duplicates.
Registrar& ParamMap::add(ParamPtr param) {
    if (!param) {
        reportErr() << "param_map.cpp:" << __LINE__ << " ***ERROR*** ParamMap::add(). "
                    << "detected null ParamPtr." << std::endl;
        return M_registrar;
    }
    const std::string& long_name = param->longName();
    const std::string& short_name = param->shortName();
    if (long_name.empty()) {
        reportErr() << "param_map.cpp:" << __LINE__ << " ***ERROR*** ParamMap::add(). "
                    << "Empty parameter name! parameter was not registered." << std::endl;
        return M_registrar;
    }
    if (long_name.find('=') != std::string::npos || short_name.find('=') != std::string::npos) {
        reportErr() << " ***ERROR*** "
                    << " the option name [" << long_name << "] or [" << short_name
                    << "] contains an illegal character '='." << std::endl;
        return M_registrar;
    }
    // An empty short name never clashes, so any number of entries may have no short name.
    if (M_long_name_map.count(long_name) != 0 ||
        (!short_name.empty() && M_short_name_map.count(short_name) != 0)) {
        reportErr() << " ***ERROR*** "
                    << " the option name [" << long_name << "] or [" << short_name
                    << "] has already been registered." << std::endl;
        return M_registrar;
    }
    M_entries.push_back(param);
    M_long_name_map[long_name] = param;
    if (!short_name.empty()) {
        M_short_name_map[short_name] = param;
    }
    return M_registrar;
}

// Adding a map to itself returns at once. For another map, each entry goes through add(), so
// entries whose names clash here are reported and skipped.
void ParamMap::add(ParamMap& other) {
    if (&other == this) {
        return;
    }
    for (const ParamPtr& p : other.M_entries) {
        add(p);
    }
}

// An unknown long name is ignored.
void ParamMap::remove(const std::string& long_name) {
    const auto it = M_long_name_map.find(long_name);
    if (it == M_long_name_map.end()) {
        return;
    }
    const ParamPtr entry = it->second;
    M_long_name_map.erase(it);
    if (!entry->shortName().empty()) {
        const auto s = M_short_name_map.find(entry->shortName());
        // The short-name slot is erased only when it maps to this very entry.
        if (s != M_short_name_map.end() && s->second == entry) {
            M_short_name_map.erase(s);
        }
    }
    for (auto e = M_entries.begin(); e != M_entries.end();) {
        if ((*e)->longName() == long_name) {
            e = M_entries.erase(e);
        } else {
            ++e;
        }
    }
}

ParamPtr ParamMap::findLongName(const std::string& long_name) const {
    const auto it = M_long_name_map.find(long_name);
    return it == M_long_name_map.end() ? ParamPtr() : it->second;
}

ParamPtr ParamMap::findShortName(const std::string& short_name) const {
    const auto it = M_short_name_map.find(short_name);
    return it == M_short_name_map.end() ? ParamPtr() : it->second;
}

namespace {

// Writes a description on indented lines, each broken at the first space more
// than the wrap column past its start.
void printDescription(std::ostream& os, const std::string& desc) {
    // Each piece breaks at the first space more than 66 characters past its start, and each piece
    // starts on a new line indented by eight spaces. Example: 100 characters with spaces at 9, 19,
    // ..., 89 break first at 69, printing characters 0–68; the rest, 70–99, is printed last.
    constexpr std::string::size_type kWrapColumn = 66;
    const char* const kIndent = "\n        ";
    std::string::size_type start = 0;
    for (std::string::size_type sp = desc.find(' '); sp != std::string::npos;
         sp = desc.find(' ', sp + 1)) {
        if (sp > start + kWrapColumn) {
            os << kIndent << desc.substr(start, sp - start);
            start = sp + 1;
        }
    }
    os << kIndent << desc.substr(start);
}

}  // namespace

std::ostream& ParamMap::printHelp(std::ostream& os, bool with_default) const {
    if (!M_group_name.empty()) {
        os << M_group_name << ":\n";
    }
    for (const ParamPtr& p : M_entries) {
        os << "    --" << p->longName();
        if (!p->shortName().empty()) {
            os << " [ -" << p->shortName() << " ]";
        }
        if (!p->isSwitch()) {
            os << " <Value>";
        }
        if (with_default) {
            os << " : (DefaultValue=\"" << p->defaultText() << "\")";
            const std::string value = p->valueText();
            // The current value is printed only when its text differs from the default's text.
            if (value != p->defaultText()) {
                os << " (CurrentValue=\"" << value << "\")";
            }
        }
        if (!p->description().empty()) {
            printDescription(os, p->description());
        }
        os << "\n";
    }
    return os << std::flush;
}

// Writes one line per entry in registration order: the long name, a tab, then the value as
// printValue writes it.
std::ostream& ParamMap::printValues(std::ostream& os) const {
    for (const ParamPtr& p : M_entries) {
        os << p->longName() << '\t';
        p->printValue(os);
        os << '\n';
    }
    return os << std::flush;
}

}  // namespace zelk
