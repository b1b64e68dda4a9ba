# Plain entry points. `make demo` and `make test` work on a fresh machine.
BUILD_DIR ?= build
ASAN_DIR ?= build-asan
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
BUILD_TYPE ?= RelWithDebInfo
ZELK_WERROR ?= OFF
CMAKE_FLAGS = -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DZELK_WERROR=$(ZELK_WERROR)

.PHONY: all deps build test test-real demo sanitize test-sanitize bench fuzz fuzz-smoke check-install clean

all: build

deps:
	@scripts/install-deps.sh

build: deps
	cmake -S . -B $(BUILD_DIR) $(CMAKE_FLAGS)
	cmake --build $(BUILD_DIR) -j $(JOBS)

test: build
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

# Whole matches on the real simulator, found or built by scripts/rcssserver.sh (skipped where
# none can be had); prints the score. Options in scripts/test-real.sh and docs/TESTING.md.
REAL_TARGETS = sample_coach type_probe_coach condition_probe_coach score_match udp_tap udp_forge \
  scripted_team my_coach type_watcher
test-real: deps
	cmake -S . -B $(BUILD_DIR) $(CMAKE_FLAGS)
	cmake --build $(BUILD_DIR) -j $(JOBS) --target $(REAL_TARGETS)
	scripts/test-real.sh $(BUILD_DIR)

# Builds only the two programs the demo runs, so a fresh clone reaches the match quickly.
demo: deps
	cmake -S . -B $(BUILD_DIR) $(CMAKE_FLAGS)
	cmake --build $(BUILD_DIR) -j $(JOBS) --target sample_coach practice_server
	@scripts/demo.sh $(BUILD_DIR)

sanitize: deps
	cmake -S . -B $(ASAN_DIR) $(CMAKE_FLAGS) -DZELK_SANITIZE=ON
	cmake --build $(ASAN_DIR) -j $(JOBS)

test-sanitize: sanitize
	cd $(ASAN_DIR) && ASAN_OPTIONS=detect_leaks=1 ctest --output-on-failure -j $(JOBS)

bench: deps
	@scripts/bench.sh

# FUZZ_SECONDS: time per target (default 60); FUZZ_RUNS: executions per target;
# FUZZ_JOBS: targets at a time (default 1); FUZZ_TARGETS: which (default all).
fuzz: deps
	@scripts/fuzz.sh run

fuzz-smoke: deps
	@scripts/fuzz.sh smoke

# Installs into a temporary prefix and builds and runs the example coach against it.
check-install: build
	JOBS=$(JOBS) scripts/check-install.sh $(BUILD_DIR)

clean:
	rm -rf $(BUILD_DIR) $(ASAN_DIR)
