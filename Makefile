# Front door: `make run` builds and starts the demo, `make test` builds and
# runs every test. Each first installs the Debian packages it lacks.

BUILD_DIR ?= build
BUILD_TYPE ?= RelWithDebInfo
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
# Debian's interpreter, which has the Debian python3-* modules the tools use;
# a python3 found first on PATH (pyenv, a virtualenv) may lack them.
PYTHON ?= $(firstword $(wildcard /usr/bin/python3) python3)

.PHONY: all build run test bench screenshots deps-build deps-test deps-bench clean

all: build

deps-build:
	@bash tools/install-deps.sh build

deps-test:
	@bash tools/install-deps.sh test

deps-bench:
	@bash tools/install-deps.sh bench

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
	$(PYTHON) bench/pacing.py --build $(BUILD_DIR)

screenshots: deps-test build
	$(PYTHON) tools/screenshots.py --build $(BUILD_DIR)

clean:
	rm -rf $(BUILD_DIR)
