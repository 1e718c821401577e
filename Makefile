# The front door; CMake does the building. PRESET is one of release, asan and tsan.
PRESET ?= release
JOBS ?= $(shell nproc)
# Seconds of a soak run, and of each fuzzer.
DURATION ?= 600
BUILD = $(if $(filter release,$(PRESET)),build,build/$(PRESET))
COMPILE = cmake --build $(BUILD) -j $(JOBS) --target

.PHONY: all configure demo test bench fuzz soak format clean

all: configure
	@$(COMPILE) libraries

configure:
	@scripts/install-packages
	@cmake --preset $(PRESET) --log-level=WARNING $(if $(CI),-DZQ_WERROR=ON) >/dev/null

demo: configure
	@$(COMPILE) read_codes zq_reader_simulator
	@mkdir -p build/demo
	@scripts/private-net $(BUILD)/bin/zq_reader_simulator -- $(BUILD)/bin/read_codes 5 build/demo {serial}

test: configure
	@$(COMPILE) all
	@ctest --test-dir $(BUILD) -j $(JOBS) --progress --output-on-failure --no-tests=error

bench: configure
	@$(COMPILE) benchmarks
	@scripts/run-benchmarks $(BUILD)

fuzz: override PRESET := fuzz
fuzz: configure
	@$(COMPILE) fuzzers
	@scripts/run-fuzzers $(BUILD) $(DURATION) $(JOBS)

soak: configure
	@$(COMPILE) Soak
	@scripts/private-net $(BUILD)/bin/Soak $(DURATION)

format:
	@scripts/format

clean:
	rm -rf build
