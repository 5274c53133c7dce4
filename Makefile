# The two commands of a fresh machine:
#   make run   installs what is needed, builds, and runs the export on a demo database
#   make test  installs what is needed, builds, and runs the whole test suite
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: deps configure build run test bench sanitize fuzz clean

deps:
	scripts/install-deps

configure: deps
	cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

run: build
	scripts/run-demo $(BUILD)

test: build
	scripts/run-tests $(BUILD)

bench: build
	scripts/run-bench $(BUILD)

# The test suite under AddressSanitizer and UndefinedBehaviorSanitizer.
# System libraries' own leaks (libdbus, fontconfig) are suppressed for every test and child.
sanitize:
	LSAN_OPTIONS="suppressions=$(CURDIR)/tests/lsan.supp" \
	  $(MAKE) test BUILD=build-asan CMAKE_FLAGS="-DZNM_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug"

# The parsers under libFuzzer (clang, in build-fuzz): each target for FUZZ_SECONDS (60) seconds.
FUZZ_SECONDS ?= 60
fuzz: deps
	FUZZ_SECONDS=$(FUZZ_SECONDS) scripts/run-fuzz

clean:
	rm -rf $(BUILD) build-asan build-fuzz
