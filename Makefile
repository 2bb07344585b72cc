# Front door: `make run` builds and starts the demo, `make live` the live
# viewer, `make test` builds and runs every test, `make` builds everything,
# `make compare` writes the comparison of skinning methods into docs/compare,
# `make web` builds the web page into build/web and `make web-serve` serves
# it. Each first installs the
# Debian packages it lacks (tools/install-deps.sh names them by group).
#
# `make run` on a fresh tree configures a build of the demo alone, `make live`
# one of the programs without the tests; any target that needs more turns the
# full build on once, and the smaller targets then keep it.
# A configure counts as done only when it succeeded: the stamps below are
# written after it, so a failed one is simply run again by the next make.

BUILD_DIR ?= build
BUILD_TYPE ?= RelWithDebInfo
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
# Debian's interpreter, which has the Debian python3-* modules the tools use;
# a python3 found first on PATH (pyenv, a virtualenv) may lack them.
PYTHON ?= $(firstword $(wildcard /usr/bin/python3) python3)
COMPARE_DIR ?= docs/compare
LIVE_ARGS ?=

WEB_BUILD_DIR := $(BUILD_DIR)/web-build
WEB_STAMP := $(WEB_BUILD_DIR)/.configured
WEB_PORT ?= 8000
# emscripten's optimising link runs node scripts that need Debian's acorn.
WEB_ENV := NODE_PATH=/usr/share/nodejs

DEMO_STAMP := $(BUILD_DIR)/.configured-demo
PROGRAMS_STAMP := $(BUILD_DIR)/.configured-programs
FULL_STAMP := $(BUILD_DIR)/.configured-full
CONFIGURE_LOG := $(BUILD_DIR)/configure.log

# Recursive makes (CMake's own Makefiles) keep quiet about directories.
MAKEFLAGS += --no-print-directory

# $(call configure,demo|programs|full): a shell command that runs CMake for
# the demo alone (VELLORAN_DEMO_ONLY), the programs without the tests
# (VELLORAN_PROGRAMS_ONLY) or everything, its output in a log that is shown
# only when it fails, and then writes the matching stamp.
configure = mkdir -p $(BUILD_DIR) && rm -f $(DEMO_STAMP) $(PROGRAMS_STAMP) $(FULL_STAMP) \
	&& echo "Configuring $(if $(filter demo,$(1)),the demo,$(if $(filter programs,$(1)),the programs,everything)) in $(BUILD_DIR)/" \
	&& { cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) \
	     -DVELLORAN_DEMO_ONLY=$(if $(filter demo,$(1)),ON,OFF) \
	     -DVELLORAN_PROGRAMS_ONLY=$(if $(filter programs,$(1)),ON,OFF) \
	     >$(CONFIGURE_LOG) 2>&1 || { cat $(CONFIGURE_LOG) >&2; exit 1; }; } \
	&& touch $(BUILD_DIR)/.configured-$(1)

.PHONY: all build run live test bench compare screenshots web web-serve clean

all: build

# Everything: the demo, the tests, the benchmarks' programs.
build:
	@bash tools/install-deps.sh demo test compare
	@[ -e $(FULL_STAMP) ] || { $(call configure,full); }
	@cmake --build $(BUILD_DIR) -j $(JOBS)

# The demo alone, unless more is configured already. A signal ends the
# demo with status 128 + its number; make is then ended by the same signal
# (Ctrl+C reaches it anyway) instead of printing an "Error 130" line, so the
# shell reports the signal as it would for the demo run by hand.
run:
	@bash tools/install-deps.sh demo
	@[ -e $(FULL_STAMP) ] || [ -e $(PROGRAMS_STAMP) ] || [ -e $(DEMO_STAMP) ] || { $(call configure,demo); }
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target velloran-demo
	@trap '' INT TERM HUP; ./$(BUILD_DIR)/velloran-demo; status=$$?; \
	[ $$status -gt 128 ] || exit $$status; kill -s $$((status - 128)) $$PPID

# The live viewer alone, as `make run` builds the demo: the comparison's
# libraries besides the demo's, no tests. Options go in LIVE_ARGS, e.g.
# make live LIVE_ARGS='--size 1920x1080'.
live:
	@bash tools/install-deps.sh demo compare
	@[ -e $(FULL_STAMP) ] || [ -e $(PROGRAMS_STAMP) ] || { $(call configure,programs); }
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target velloran-live
	@trap '' INT TERM HUP; ./$(BUILD_DIR)/velloran-live $(LIVE_ARGS); status=$$?; \
	[ $$status -gt 128 ] || exit $$status; kill -s $$((status - 128)) $$PPID

# The web page's tests run where emscripten is installed; CI installs it,
# and the browser they drive.
test: build
	@if [ -n "$$CI" ] || command -v emcc >/dev/null 2>&1; then $(MAKE) web; fi
	@if [ -n "$$CI" ]; then bash tools/install-deps.sh browser; fi
	@cd $(BUILD_DIR) && ctest --output-on-failure -j 2 --timeout 600

# Configures again: CMake looks for Google Benchmark only while configuring.
bench:
	@bash tools/install-deps.sh demo test compare plots bench
	@$(call configure,full)
	@cmake --build $(BUILD_DIR) -j $(JOBS)
	@$(PYTHON) bench/pacing.py --build $(BUILD_DIR)
	@$(PYTHON) bench/compare_run.py --build $(BUILD_DIR)
	@bash tools/install-deps.sh web browser
	@$(MAKE) web
	@$(PYTHON) bench/web_page.py --build $(BUILD_DIR)

# The comparison's table and contact sheet, then the plots made from the table.
compare: build
	@bash tools/install-deps.sh plots
	@mkdir -p $(COMPARE_DIR)
	@./$(BUILD_DIR)/velloran-compare $(COMPARE_DIR)
	@$(PYTHON) tools/compare_plots.py $(COMPARE_DIR)

# The page, compiled with emscripten in a build folder of its own, into
# build/web: index.html, page.js and the module (velloran.js, velloran.wasm).
web:
	@bash tools/install-deps.sh web
	@[ -e $(WEB_STAMP) ] || { mkdir -p $(WEB_BUILD_DIR) && echo "Configuring the web page in $(WEB_BUILD_DIR)/" \
	  && { $(WEB_ENV) emcmake cmake -S src/web -B $(WEB_BUILD_DIR) -DWEB_OUTPUT_DIR=$(abspath $(BUILD_DIR))/web \
	       >$(WEB_BUILD_DIR)/configure.log 2>&1 || { cat $(WEB_BUILD_DIR)/configure.log >&2; exit 1; }; } \
	  && touch $(WEB_STAMP); }
	@$(WEB_ENV) cmake --build $(WEB_BUILD_DIR) -j $(JOBS)

# Serves build/web on 127.0.0.1 (port WEB_PORT) until Ctrl+C.
web-serve: web
	@$(PYTHON) src/web/serve.py --port $(WEB_PORT) $(BUILD_DIR)/web

screenshots: build
	@$(PYTHON) tools/screenshots.py --build $(BUILD_DIR)

clean:
	rm -rf $(BUILD_DIR)
