# The two commands of the README, and a few for developers.
.PHONY: deps configure map-tool build build-demo build-asan build-fuzz windows package windows-package demo test test-release test-asan test-windows test-fuzz fuzz bench screenshots format clean
# Each target's build runs its jobs in parallel already, and several share build/.
.NOTPARALLEL:

BUILD ?= build
ASAN_BUILD ?= build-asan
WIN_BUILD ?= build-windows
FUZZ_BUILD ?= build-fuzz
CMAKE_FLAGS ?=
# Tests at once in each suite: one per core, and at least six. No test depends on
# being alone (each real-window test has its own display, each flight its own ports
# and folders), and the real-time ones wait for what they look at, so a small
# machine only takes longer. Those flights mostly wait on their stand-ins' clocks:
# on two cores, six at once ran the release suite's tests in 8 minutes, where their
# 47 minutes of single runs take over 20 two at a time.
CORES := $(shell nproc)
TEST_JOBS ?= $(shell n=$(CORES); echo $$(( n < 6 ? 6 : n )))

deps:
	bash scripts/install-deps.sh

configure: deps
	cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS)

build: configure
	cmake --build $(BUILD)

# The map's converter runs on this machine, for the cross build too.
map-tool: configure
	cmake --build $(BUILD) --target pelmora-map-data

build-asan: deps
	cmake -S . -B $(ASAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DPELMORA_SANITIZE=ON -DPELMORA_BUILD_BENCH=OFF $(CMAKE_FLAGS)
	cmake --build $(ASAN_BUILD)

# The Windows programs, cross-built with MinGW-w64, with the map's data made by the
# Linux build's converter; their tests run under Wine and talk to programs of the
# Linux build, hence its folder.
windows: map-tool
	cmake -S . -B $(WIN_BUILD) -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
	  -DCMAKE_BUILD_TYPE=Release -DPELMORA_BUILD_BENCH=OFF -DPELMORA_NATIVE_BIN=$(CURDIR)/$(BUILD)/bin $(CMAKE_FLAGS)
	cmake --build $(WIN_BUILD)

# build/pelmora_<version>_amd64.deb
package: build
	cmake --build $(BUILD) --target package

# build-windows/Pelmora-<version>-win64.zip and Pelmora-<version>-setup.exe
windows-package: windows
	cmake --build $(WIN_BUILD) --target windows-package

# Only the three programs the demo runs: a fresh machine flies in minutes, not after
# every test and benchmark has been built.
build-demo: configure
	cmake --build $(BUILD) --target pelmora-cli pelmora-airline-site pelmora-xplane-standin

demo: build-demo
	bash scripts/demo.sh $(BUILD)

# Each suite's tests, once its build is there.
RUN_RELEASE = ctest --test-dir $(BUILD) --output-on-failure -j$(TEST_JOBS)
RUN_ASAN = ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp \
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 ctest --test-dir $(ASAN_BUILD) --output-on-failure -j$(TEST_JOBS)
RUN_WINDOWS = PELMORA_WINEPREFIX=$(CURDIR)/$(WIN_BUILD)/wine-prefix ctest --test-dir $(WIN_BUILD) --output-on-failure \
  -j$(TEST_JOBS)
RUN_FUZZ = FUZZ_BUILD=$(CURDIR)/$(FUZZ_BUILD) FUZZ_JOBS=$(FUZZ_TEST_JOBS) bash scripts/fuzz.sh test
FUZZ_TEST_JOBS ?= $(CORES)

# On a machine of eight cores or more the four builds run one after another, each as
# wide as the machine, and then the release, ASan/UBSan and fuzz suites' tests side
# by side: their long poles (the real-time flights, about four minutes) no longer
# wait on each other. The Windows suite runs on its own after them: all its Wine
# programs share one wineserver, which a machine that busy starved for the 30 s a
# site call or a SimConnect silence may take. Each suite's output is shown whole
# once it is done. A smaller machine runs the suites one after another.
ifeq ($(shell [ $(CORES) -ge 8 ] && echo wide),wide)
test: FUZZ_TEST_JOBS = $(shell echo $$(( $(CORES) / 3 )))
test: build build-asan windows build-fuzz
	bash scripts/side_by_side.sh "release=$(RUN_RELEASE)" "ASan/UBSan=$(RUN_ASAN)" "fuzz=$(RUN_FUZZ)"
	$(RUN_WINDOWS)
else
test: test-release test-asan test-windows test-fuzz
endif

test-release: build
	$(RUN_RELEASE)

test-asan: build-asan
	$(RUN_ASAN)

test-windows: build windows
	$(RUN_WINDOWS)

# Every fuzz target over its seeds plus 20 s of new inputs, as many at once as the
# machine has cores; a finding fails the test.
test-fuzz: deps
	$(RUN_FUZZ)

build-fuzz: deps
	FUZZ_BUILD=$(CURDIR)/$(FUZZ_BUILD) bash scripts/fuzz.sh build

# Each fuzz target until it has tried ten million inputs (FUZZ_RUNS), in jobs side by
# side on half the cores (FUZZ_JOBS); FUZZ_SECONDS=60 gives each a minute instead.
fuzz: deps
	FUZZ_BUILD=$(CURDIR)/$(FUZZ_BUILD) bash scripts/fuzz.sh run

# Draws every picture README.md and docs/ show, from the window's own frame at fixed
# data, into docs/screenshots; the desktop_doc_pictures test fails when one is stale.
screenshots: configure
	cmake --build $(BUILD) --target desktop_doc_pictures
	PELMORA_WRITE_DOC_PICTURES=1 $(BUILD)/bin/desktop_doc_pictures

bench: configure
	cmake --build $(BUILD) --target pelmora-bench
	$(BUILD)/bin/pelmora-bench

format:
	find src cli tests bench tools -name '*.cpp' -o -name '*.hpp' | xargs clang-format -i

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(WIN_BUILD)
