# The front door; CMake does the building. PRESET is one of release, asan and tsan.
PRESET ?= release
JOBS ?= $(shell nproc)
BUILD := $(if $(filter release,$(PRESET)),build,build/$(PRESET))
COMPILE := cmake --build $(BUILD) -j $(JOBS) --target

.PHONY: all configure test bench format clean

all: configure
	@$(COMPILE) libraries

configure:
	@scripts/install-packages
	@cmake --preset $(PRESET) --log-level=WARNING $(if $(CI),-DZQ_WERROR=ON) >/dev/null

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
