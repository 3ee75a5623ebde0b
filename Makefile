# The two commands of the README, and a few for developers.
.PHONY: deps build build-asan demo test test-release test-asan bench format clean

BUILD ?= build
ASAN_BUILD ?= build-asan
CMAKE_FLAGS ?=

deps:
	bash scripts/install-deps.sh

build: deps
	cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS)
	cmake --build $(BUILD)

build-asan: deps
	cmake -S . -B $(ASAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DPELMORA_SANITIZE=ON -DPELMORA_BUILD_BENCH=OFF $(CMAKE_FLAGS)
	cmake --build $(ASAN_BUILD)

demo: build
	bash scripts/demo.sh $(BUILD)

test: test-release test-asan

test-release: build
	ctest --test-dir $(BUILD) --output-on-failure -j2

test-asan: build-asan
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --test-dir $(ASAN_BUILD) --output-on-failure -j2

bench: build
	$(BUILD)/bin/pelmora-bench

format:
	find src cli tests bench tools -name '*.cpp' -o -name '*.hpp' | xargs clang-format -i

clean:
	rm -rf $(BUILD) $(ASAN_BUILD)
