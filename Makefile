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
TEST_JOBS ?= 4
# Debian's interpreter, which has the Debian python3-* modules the tools use;
# a python3 found first on PATH (pyenv, a virtualenv) may lack them.
PYTHON ?= $(firstword $(wildcard /usr/bin/python3) python3)
COMPARE_DIR ?= docs/compare
SCREENSHOTS_DIR ?= docs
# Where `make install` puts the programs; DESTDIR, if given, goes before it.
PREFIX ?= /usr/local
LIVE_ARGS ?=
# Warnings are errors in the project's own targets under CI (CI set in the
# environment); WERROR=ON asks for it anywhere.
WERROR ?= $(if $(CI),ON,OFF)
# CI's builds are thrown away once tested: the same code, without the debug
# information that takes a third of the compile time.
NO_DEBUG_INFO := -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -DNDEBUG"
BUILD_FLAGS ?= $(if $(CI),$(if $(filter RelWithDebInfo,$(BUILD_TYPE)),$(NO_DEBUG_INFO)))

WEB_BUILD_DIR := $(BUILD_DIR)/web-build
WEB_STAMP := $(WEB_BUILD_DIR)/.configured
WEB_PORT ?= 8000
# What `make lint` reads: every folder of the project's own C and C++.
LINT_DIRS ?= src|tests|bench|dist
# An earlier build folder for `make bench` to measure side by side with this
# one (its demo, viewer and page), for the ratios between them; empty: none.
BENCH_BEFORE ?=
# emscripten's optimising link runs node scripts that need Debian's acorn.
WEB_ENV := NODE_PATH=/usr/share/nodejs

# `make sanitize`: everything built with AddressSanitizer and
# UndefinedBehaviorSanitizer in a build folder of its own; any report fails.
# -O1 with line tables only (-g1) builds in about half the time of the usual
# flags, and a report still names the function and the source line.
SANITIZE_DIR ?= build-sanitize
SANITIZERS := address,undefined
SANITIZE_FLAGS := -O1 -g1 -fsanitize=$(SANITIZERS) -fno-sanitize-recover=undefined -fno-omit-frame-pointer
SANITIZE_STAMP := $(SANITIZE_DIR)/.configured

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
	     -DVELLORAN_WERROR=$(WERROR) $(BUILD_FLAGS) \
	     >$(CONFIGURE_LOG) 2>&1 || { cat $(CONFIGURE_LOG) >&2; exit 1; }; } \
	&& touch $(BUILD_DIR)/.configured-$(1)

.PHONY: all build run live test sanitize bench compare screenshots web web-serve install package format format-check lint clean

all: build

# Everything: the demo, the tests, the benchmarks' programs.
build:
	@bash tools/install-deps.sh demo test compare docs
	@[ -e $(FULL_STAMP) ] || { $(call configure,full); }
	@echo "Building everything in $(BUILD_DIR)/"
	@cmake --build $(BUILD_DIR) -j $(JOBS)

# The demo alone, unless more is configured already. The demo's exit
# status becomes make's; a signal that ends the demo ends make too (see
# tools/run-program.sh), so the shell reports it as for the demo run by hand.
run:
	@bash tools/install-deps.sh demo
	@[ -e $(FULL_STAMP) ] || [ -e $(PROGRAMS_STAMP) ] || [ -e $(DEMO_STAMP) ] || { $(call configure,demo); }
	@echo "Building the demo in $(BUILD_DIR)/"
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target velloran-demo
	@exec bash tools/run-program.sh $(BUILD_DIR)/velloran-demo

# The live viewer alone, as `make run` builds the demo: the comparison's
# libraries besides the demo's, no tests. Options go in LIVE_ARGS, e.g.
# make live LIVE_ARGS='--size 1920x1080'.
live:
	@bash tools/install-deps.sh demo compare
	@[ -e $(FULL_STAMP) ] || [ -e $(PROGRAMS_STAMP) ] || { $(call configure,programs); }
	@echo "Building the live viewer in $(BUILD_DIR)/"
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target velloran-live
	@exec bash tools/run-program.sh $(BUILD_DIR)/velloran-live $(LIVE_ARGS)

# The web page's tests run where emscripten is installed; CI installs it,
# and the browser they drive. Elsewhere they are skipped, and a line after
# the tests says how to run them: make does not fetch a compiler and a
# browser of its own accord. The package tools are installed: the tests
# build and check the .deb. ctest's output goes through tools/heartbeat.sh,
# which names the tests still running whenever ctest has been quiet a while;
# after it, tools/skipped_tests.py names each skipped test and its reason,
# which ctest's summary leaves out. Four tests at a time, two a core on CI's
# two cores: most of the end-to-end tests' time is spent waiting on a display
# or a program (TEST_JOBS sets it).
test: build
	@bash tools/install-deps.sh package
	@if [ -n "$$CI" ] || command -v emcc >/dev/null 2>&1; then $(MAKE) web; fi
	@if [ -n "$$CI" ]; then bash tools/install-deps.sh browser; fi
	@cd $(BUILD_DIR) && rm -f Testing/results.xml && bash $(CURDIR)/tools/heartbeat.sh "the tests" \
	  ctest --output-on-failure --output-junit Testing/results.xml -j $(TEST_JOBS) --timeout 600; status=$$?; \
	  $(PYTHON) $(CURDIR)/tools/skipped_tests.py Testing/results.xml; \
	  if [ ! -e web/velloran.wasm ] || [ ! -x /usr/bin/chromium ] || [ ! -x /usr/bin/chromedriver ] \
	     || ! $(PYTHON) -c "import selenium" 2>/dev/null; then \
	    echo "The web page's tests were skipped: make web (emscripten), then bash tools/install-deps.sh browser (Chromium, selenium), then make test runs them."; \
	  fi; exit $$status

# The unit tests (GoogleTest's, named Suite.Case), the key fuzz and the soak
# among them, with both sanitizers in everything they link. The script tests
# (area.name: the end-to-end tests and the web page's) are left out: they
# drive the same code through the real window or another compiler. The
# build runs programs of its own (the icons' drawing, the listing of the
# tests), whose memory left unfreed as they end is not looked for.
sanitize:
	@bash tools/install-deps.sh demo test compare docs
	@[ -e $(SANITIZE_STAMP) ] || { mkdir -p $(SANITIZE_DIR) \
	  && echo "Configuring everything with the sanitizers in $(SANITIZE_DIR)/" \
	  && { cmake -S . -B $(SANITIZE_DIR) -DCMAKE_BUILD_TYPE= \
	       "-DCMAKE_C_FLAGS=$(SANITIZE_FLAGS)" "-DCMAKE_CXX_FLAGS=$(SANITIZE_FLAGS)" \
	       -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=$(SANITIZERS) \
	       -DCMAKE_SHARED_LINKER_FLAGS=-fsanitize=$(SANITIZERS) \
	       -DVELLORAN_WERROR=$(WERROR) \
	       >$(SANITIZE_DIR)/configure.log 2>&1 || { cat $(SANITIZE_DIR)/configure.log >&2; exit 1; }; } \
	  && touch $(SANITIZE_STAMP); }
	@echo "Building everything with the sanitizers in $(SANITIZE_DIR)/"
	@ASAN_OPTIONS=detect_leaks=0 cmake --build $(SANITIZE_DIR) -j $(JOBS)
	@cd $(SANITIZE_DIR) && bash $(CURDIR)/tools/heartbeat.sh "the tests" \
	  ctest --output-on-failure -j 2 --timeout 600 -E '^[a-z]+[.]'

# Configures again: CMake looks for Google Benchmark only while configuring.
# Ends with the time the whole run took, which docs/benchmarks.md gives.
bench:
	@mkdir -p $(BUILD_DIR) && date +%s > $(BUILD_DIR)/.bench-started
	@bash tools/install-deps.sh demo test compare docs plots bench
	@$(call configure,full)
	@echo "Building everything in $(BUILD_DIR)/"
	@cmake --build $(BUILD_DIR) -j $(JOBS)
	@echo "== The real binary beside the bare library loop and the floor: CPU, pacing, latency, then frame cost (bench/pacing.py)"
	@$(PYTHON) bench/pacing.py --build $(BUILD_DIR) $(if $(BENCH_BEFORE),--before $(BENCH_BEFORE))
	@echo "== The viewer's answer to ESC while it binds the worst figures the format allows (bench/bind_answer.py)"
	@$(PYTHON) bench/bind_answer.py --build $(BUILD_DIR) $(if $(BENCH_BEFORE),--before $(BENCH_BEFORE))
	@echo "== Bone heat and Direct Delta Mush on the figure's mesh: their cost, and the sweep of DDM's smoothing (bench/weights_cost)"
	@$(BUILD_DIR)/bench/weights_cost figures/*.json
	@echo "== One comparison run and its plots, timed (bench/compare_run.py)"
	@$(PYTHON) bench/compare_run.py --build $(BUILD_DIR) $(if $(BENCH_BEFORE),--before $(BENCH_BEFORE))
	@bash tools/install-deps.sh web browser
	@$(MAKE) web
	@echo "== The web page in headless Chromium beside the native viewer (bench/web_page.py)"
	@$(PYTHON) bench/web_page.py --build $(BUILD_DIR) $(if $(BENCH_BEFORE),--before $(BENCH_BEFORE))
	@echo "make bench took $$(( $$(date +%s) - $$(cat $(BUILD_DIR)/.bench-started) )) s"

# The comparison's table and contact sheet, then the plots made from the table.
compare: build
	@bash tools/install-deps.sh plots
	@mkdir -p $(COMPARE_DIR)
	@touch $(BUILD_DIR)/.compare-started
	@echo "Comparing the skinning methods into $(COMPARE_DIR)/"
	@$(BUILD_DIR)/velloran-compare $(COMPARE_DIR)
	@echo "Drawing the plots"
	@$(PYTHON) tools/compare_plots.py $(COMPARE_DIR)
	@echo "Wrote:"; find $(COMPARE_DIR) -maxdepth 1 -type f -newer $(BUILD_DIR)/.compare-started | sort | sed 's/^/  /'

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

# The pictures of the README and docs/ from the real programs; the same bytes
# on every run.
screenshots: build
	@echo "Taking the pictures from the real programs under Xvfb"
	@$(PYTHON) tools/screenshots.py --build $(BUILD_DIR) --out $(SCREENSHOTS_DIR)

# The programs, their manual pages, desktop entries and icon, and the README
# and the pages of docs/ with their pictures, under PREFIX
# (DESTDIR=/some/root make install for a staged copy).
install: build
	@echo "Installing into $(DESTDIR)$(PREFIX)"
	@DESTDIR="$(DESTDIR)" cmake --install $(BUILD_DIR) --prefix "$(PREFIX)"

# The same files as a Debian package in $(BUILD_DIR), checked by lintian.
# lintian only unpacks and reads the package just built: run as root (in a
# container, on a minimal Debian without sudo) it is told that root is
# meant (--allow-root, which changes nothing for anyone else), rather than
# warn of it.
package: build
	@bash tools/install-deps.sh package
	@echo "Packing $(BUILD_DIR)/velloran-demo_*.deb"
	@cd $(BUILD_DIR) && cpack -G DEB --config CPackConfig.cmake >cpack.log 2>&1 \
	  || { cat cpack.log >&2; exit 1; }
	@ls $(BUILD_DIR)/velloran-demo_*.deb
	@echo "Checking it with lintian"
	@lintian --allow-root $(BUILD_DIR)/velloran-demo_*.deb && echo "lintian: no errors"

# The project's own C and C++ files, as git knows them, for format and lint:
# the C library's random, carried in src/web as the library has it, is left
# as it is written there.
OWN_SOURCES = $(filter-out src/web/glibc_random.cpp,$(shell git ls-files 'src/*.[ch]' 'src/*.cpp' \
	'tests/*.[ch]' 'tests/*.cpp' 'bench/*.[ch]' 'bench/*.cpp' 'dist/*.cpp'))

# Formats the project's own files by .clang-format.
format:
	@bash tools/install-deps.sh lint
	@clang-format-14 -i $(OWN_SOURCES)

# Fails, naming them, where files are not as .clang-format has them.
format-check:
	@bash tools/install-deps.sh lint
	@unformatted=$$(for f in $(OWN_SOURCES); do clang-format-14 --dry-run -Werror $$f >/dev/null 2>&1 || echo $$f; done); \
	  if [ -n "$$unformatted" ]; then \
	    echo "Not formatted as .clang-format says (make format formats them):"; \
	    for f in $$unformatted; do echo "  $$f"; done; exit 1; \
	  fi; echo "format: every file as .clang-format says"

# clang-tidy by .clang-tidy over the project's own C and C++ files, as the
# build compiles them: one line per finding, and a failure if there is any.
# LINT_DIRS chooses the folders (src|tests for two, say); CI lints src, the
# programs' own code, which the whole tree would take twice as long for.
# The whole output goes to $(BUILD_DIR)/lint.log.
lint: build
	@bash tools/install-deps.sh lint
	@echo "Linting with clang-tidy (the whole output in $(BUILD_DIR)/lint.log)"
	@run-clang-tidy-14 -clang-tidy-binary clang-tidy-14 -p $(BUILD_DIR) -j $(JOBS) -quiet \
	  '$(CURDIR)/($(LINT_DIRS))/' >$(BUILD_DIR)/lint.log 2>&1; status=$$?; \
	  sed 's/\x1b\[[0-9;]*m//g' $(BUILD_DIR)/lint.log | grep -E '^[^ ]+:[0-9]+:[0-9]+: (warning|error):' \
	    | sed 's|^$(CURDIR)/||' | sort -u; \
	  if [ $$status -ne 0 ]; then echo "lint: findings above"; exit 1; fi; echo "lint: no findings"

clean:
	rm -rf $(BUILD_DIR) $(SANITIZE_DIR)
