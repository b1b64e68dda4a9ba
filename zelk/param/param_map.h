#ifndef ZELK_PARAM_PARAM_MAP_H
#define ZELK_PARAM_PARAM_MAP_H

#include <iosfwd>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace zelk {

/// One registered option: names, help text and a bound program variable that
/// analyze() converts value texts into. Entries never own the bound variable.
class ParamEntry {
  public:
    ParamEntry(const std::string& long_name, const std::string& short_name,
               const std::string& description);
    virtual ~ParamEntry();

    ParamEntry(const ParamEntry&) = delete;
    ParamEntry& operator=(const ParamEntry&) = delete;

    const std::string& longName() const { return M_long_name; }
    const std::string& shortName() const { return M_short_name; }
    const std::string& description() const { return M_description; }
    /// The value as printValue wrote it when the entry was made: the bound variable's
    /// default.
    const std::string& defaultText() const { return M_default_text; }
    /// The value as printValue writes it now.
    std::string valueText() const;

    /// True only for value-less on/off options.
    virtual bool isSwitch() const;

    /// Converts value_str into the bound variable. Returns false (variable
    /// unchanged, reason reported on reportErr()) when the text is not accepted.
    virtual bool analyze(const std::string& value_str) = 0;

    /// Writes the bound variable's current value; returns os.
    virtual std::ostream& printValue(std::ostream& os) const = 0;

  protected:
    /// Takes the bound variable's value as the default; the constructors of the
    /// entries call it once the variable is bound.
    void rememberDefault() { M_default_text = valueText(); }

  private:
    std::string M_long_name;
    std::string M_short_name;
    std::string M_description;
    std::string M_default_text;
};

/// Option bound to a variable of type T; instantiated for int, double, bool
/// and std::string only.
///  - int/double: the whole text must convert (no surrounding blanks); a failure
///    writes "bad lexical cast: ...  [value]".
///  - bool: "true","on","1","yes" / "false","off","0","no" exactly; the empty
///    text returns false silently; other text is reported.
///  - std::string: stored unchanged, never fails.
/// printValue of bool switches the stream to boolalpha (it stays so).
/// REQUIRES: value_ptr != nullptr.
template <typename T>
class ParamGeneric : public ParamEntry {
  public:
    ParamGeneric(const std::string& long_name, const std::string& short_name, T* value_ptr,
                 const std::string& description = "");

    bool analyze(const std::string& value_str) override;
    std::ostream& printValue(std::ostream& os) const override;

    T* value_ptr() const { return M_value_ptr; }

  private:
    T* M_value_ptr;
};

extern template class ParamGeneric<int>;
extern template class ParamGeneric<double>;
extern template class ParamGeneric<bool>;
extern template class ParamGeneric<std::string>;

/// Value-less on/off option. analyze("") and the true-words set true, the
/// false-words set false, anything else is reported and refused. Prints
/// "on"/"off". REQUIRES: value_ptr != nullptr.
class ParamSwitch : public ParamEntry {
  public:
    ParamSwitch(const std::string& long_name, const std::string& short_name, bool* value_ptr,
                const std::string& description = "");

    bool isSwitch() const override;
    bool analyze(const std::string& value_str) override;
    std::ostream& printValue(std::ostream& os) const override;

    bool* value_ptr() const { return M_value_ptr; }

  private:
    bool* M_value_ptr;
};

/// Registration argument that asks for a ParamSwitch instead of a
/// ParamGeneric<bool>. REQUIRES: ptr != nullptr.
class BoolSwitch {
  public:
    explicit BoolSwitch(bool* ptr);
    bool* ptr() const { return M_value_ptr; }

  private:
    bool* M_value_ptr;
};

using ParamPtr = std::shared_ptr<ParamEntry>;

class ParamMap;

/// Chaining helper of a ParamMap: each call registers one option and returns
/// the registrar. A null value pointer is reported and nothing is registered.
/// Borrows its map, which must outlive it (the map owns it).
class Registrar {
  public:
    explicit Registrar(ParamMap& param_map);

    Registrar(const Registrar&) = delete;
    Registrar& operator=(const Registrar&) = delete;

    Registrar& operator()(const std::string& long_name, const std::string& short_name, int* value,
                          const char* description = "");
    Registrar& operator()(const std::string& long_name, const std::string& short_name,
                          double* value, const char* description = "");
    Registrar& operator()(const std::string& long_name, const std::string& short_name, bool* value,
                          const char* description = "");
    Registrar& operator()(const std::string& long_name, const std::string& short_name,
                          std::string* value, const char* description = "");
    Registrar& operator()(const std::string& long_name, const std::string& short_name,
                          BoolSwitch value, const char* description = "");

  private:
    ParamMap& M_param_map;
};

/// Named option registry. Owns its entries (shared), never the bound
/// variables, which must outlive the map. Not copyable (the registrar refers
/// back to this map).
class ParamMap {
  public:
    using Registrar = zelk::Registrar;

    explicit ParamMap(const std::string& group_name = "");

    ParamMap(const ParamMap&) = delete;
    ParamMap& operator=(const ParamMap&) = delete;

    const std::string& group_name() const { return M_group_name; }
    const std::vector<ParamPtr>& entries() const { return M_entries; }

    /// The registrar, for map.add()("name", "n", &var, "help")...
    Registrar& add();

    /// Registers a ready-made entry. A null pointer, an empty long name, a
    /// name holding '=' or an already used long/short name is reported on
    /// reportErr() and leaves the map unchanged.
    Registrar& add(ParamPtr param);

    /// Registers every entry of other, in its order, with the same checks.
    /// Adding a map to itself does nothing.
    void add(ParamMap& other);

    /// Removes the entry with this long name (and its short name); unknown
    /// names change nothing.
    void remove(const std::string& long_name);

    /// Exact look-ups; null when absent (the empty short name is never found).
    ParamPtr findLongName(const std::string& long_name) const;
    ParamPtr findShortName(const std::string& short_name) const;

    /// Help listing in registration order; flushes. Returns os. With with_default, each
    /// entry shows its default, and after it the value in force when that differs
    /// (' : (DefaultValue="6002") (CurrentValue="6000")').
    std::ostream& printHelp(std::ostream& os, bool with_default = true) const;

    /// One "long_name<TAB>value" line per entry; flushes. Returns os.
    std::ostream& printValues(std::ostream& os) const;

  private:
    Registrar M_registrar;
    std::string M_group_name;
    std::vector<ParamPtr> M_entries;
    std::map<std::string, ParamPtr> M_long_name_map;
    std::map<std::string, ParamPtr> M_short_name_map;
};

}  // namespace zelk

#endif
