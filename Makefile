# Front door: `make run` builds and starts the demo, `make test` builds and
# runs every test, `make compare` writes the comparison of skinning methods
# into docs/compare. Each first installs the Debian packages it lacks.

BUILD_DIR ?= build
BUILD_TYPE ?= RelWithDebInfo
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
# Debian's interpreter, the one python3-matplotlib installs into.
PYTHON ?= /usr/bin/python3
COMPARE_DIR ?= docs/compare

.PHONY: all build run test bench compare screenshots deps-build deps-test deps-bench deps-compare clean

all: build

deps-build:
	@bash tools/install-deps.sh build

deps-test:
	@bash tools/install-deps.sh test

deps-bench:
	@bash tools/install-deps.sh bench

deps-compare:
	@bash tools/install-deps.sh compare

$(BUILD_DIR)/CMakeCache.txt:
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE)

build: deps-build $(BUILD_DIR)/CMakeCache.txt
	cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	./$(BUILD_DIR)/velloran-demo

test: deps-test $(BUILD_DIR)/CMakeCache.txt
	cmake --build $(BUILD_DIR) -j $(JOBS)
	cd $(BUILD_DIR) && ctest --output-on-failure -j 2 --timeout 600

bench: deps-bench build
	python3 bench/pacing.py --build $(BUILD_DIR)
	$(PYTHON) bench/compare_run.py --build $(BUILD_DIR)

# The table and contact sheet, then the plots made from the table.
compare: deps-compare build
	mkdir -p $(COMPARE_DIR)
	./$(BUILD_DIR)/velloran-compare $(COMPARE_DIR)
	$(PYTHON) tools/compare_plots.py $(COMPARE_DIR)

screenshots: deps-test build
	python3 tools/screenshots.py --build $(BUILD_DIR)

clean:
	rm -rf $(BUILD_DIR)
