# The front door; CMake does the building. PRESET is one of release, asan and tsan.
PRESET ?= release
JOBS ?= $(shell nproc)
BUILD := $(if $(filter release,$(PRESET)),build,build/$(PRESET))
COMPILE := cmake --build $(BUILD) -j $(JOBS) --target

.PHONY: all configure demo test bench format clean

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
	@ctest --test-dir $(BUILD) -j $(JOBS) --output-on-failure --no-tests=error

bench: configure
	@$(COMPILE) benchmarks
	@scripts/run-benchmarks $(BUILD)

format:
	@scripts/format

clean:
	rm -rf build
