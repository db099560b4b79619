# Kestrion: the two commands are `make play` and `make test`.
BUILD      ?= build
BUILD_TYPE ?= RelWithDebInfo
JOBS       ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_ARGS ?=

# The build directory is configured again whenever the settings given here
# differ from the ones it was last configured with by make, so BUILD_TYPE
# and CMAKE_ARGS take effect on an existing build directory too.  The record
# goes before cmake runs: a configure that fails may already have changed
# the cache, so the next make configures again whatever its settings.
CONFIG       := -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) $(CMAKE_ARGS)
CONFIG_STAMP := $(BUILD)/.make-configuration

PREFIX     ?= /usr/local

# Each target installs the package sets of scripts/install-deps.sh it needs:
# `make deps` all of them, `make play` only what building and playing takes.
DEPS ?= all

# Quiet: cmake's configure shows only its notices, warnings and errors, and
# the build its progress.  The build's own make runs as a top-level one
# (MAKELEVEL unset): below this make it would name every directory it
# enters and leaves, a few dozen lines even when there is nothing to build.
CMAKE_BUILD := env -u MAKELEVEL cmake --build

.PHONY: all deps configure build play test bench clean install web play-web test-web windows test-windows
.PHONY: deb linux-tarball dist-source dist-web dist test-package

all: build

deps:
	@scripts/install-deps.sh $(DEPS)

# A build folder configured while GoogleTest or Python 3 was missing has no
# tests (CMake leaves tests-left-out there): `make test`, which has installed
# them, configures it again.
configure:
	@if [ ! -f "$(BUILD)/CMakeCache.txt" ] || [ "$$(cat "$(CONFIG_STAMP)" 2>/dev/null)" != '$(CONFIG)' ] \
	    || { [ -n "$(WANT_TESTS)" ] && [ -f "$(BUILD)/tests-left-out" ]; }; then \
		echo "cmake -S . -B $(BUILD) $(CONFIG)"; \
		rm -f "$(CONFIG_STAMP)"; \
		cmake -S . -B "$(BUILD)" $(CONFIG) --log-level=NOTICE && printf '%s\n' '$(CONFIG)' > "$(CONFIG_STAMP)"; \
	fi

build: configure
	$(CMAKE_BUILD) $(BUILD) -j $(JOBS)

# The game and its data files only.
play: DEPS = play
play: deps configure
	@$(CMAKE_BUILD) $(BUILD) -j $(JOBS) --target kestrion game_data
	cd $(BUILD)/game && ./kestrion $(ARGS)

test: DEPS = play test $(if $(filter-out 0,$(WEB)),web) $(if $(filter-out 0,$(WINDOWS)),windows)
test: WANT_TESTS = 1
test: deps build
	@if [ -f "$(BUILD)/tests-left-out" ]; then echo "$(BUILD) has no tests: $$(cat "$(BUILD)/tests-left-out")"; exit 1; fi
	ctest --test-dir $(BUILD) --output-on-failure --no-tests=error -j $(JOBS)
	@if [ "$(WEB)" != 0 ]; then $(MAKE) --no-print-directory test-web; fi
	@if [ "$(WINDOWS)" != 0 ]; then $(MAKE) --no-print-directory test-windows; fi

# The browser version: emscripten builds it in $(WEB_BUILD) and writes the
# page to $(BUILD)/web; its data files are the native build's.  WEB=0 leaves
# it out of `make test`.
WEB_BUILD ?= build-web
WEB       ?= 1
web play-web test-web: DEPS = play web
web: deps configure
	$(CMAKE_BUILD) $(BUILD) -j $(JOBS) --target kestrion game_data
	@scripts/build-web.sh "$(BUILD)" "$(WEB_BUILD)" "$(JOBS)" '$(CMAKE_ARGS)'

# Serves the page on 127.0.0.1 and prints the address to open.
play-web: web
	@python3 scripts/serve-web.py "$(BUILD)/web"

# The node build against the native one, then the page in a real browser.
test-web: web
	@scripts/test-web.sh "$(BUILD)" "$(WEB_BUILD)"

# The Windows version, cross-built with mingw-w64 in $(WINDOWS_BUILD) (SDL2
# and zlib from Debian's source packages, built once into
# $(WINDOWS_BUILD)/deps) and packed as $(DIST)/kestrion-VERSION-windows-x64.zip
# (VERSION: scripts/dist-version.sh's, unless given); its tests run under
# wine against the native build.  WINDOWS=0 leaves them out of `make test`.
WINDOWS_BUILD ?= build-windows
WINDOWS       ?= 1
VERSION       ?= $(shell scripts/dist-version.sh)
windows: DEPS = play windows
windows: deps
	@scripts/windows-build.sh "$(WINDOWS_BUILD)" "$(JOBS)" '$(CMAKE_ARGS)'
	@scripts/windows-pack.sh "$(WINDOWS_BUILD)/build/game" "$(VERSION)" "$(DIST_DIR)/kestrion-$(VERSION)-windows-x64.zip"

test-windows: DEPS = play test windows
test-windows: WANT_TESTS = 1
test-windows: deps build
	@scripts/windows-build.sh "$(WINDOWS_BUILD)" "$(JOBS)" '$(CMAKE_ARGS)' "$(BUILD)"
	ctest --test-dir $(WINDOWS_BUILD)/build --output-on-failure --no-tests=error -j $(JOBS)

# The game, its data, desktop entry, icon, metainfo and manual under PREFIX.
install: build
	cmake --install $(BUILD) --prefix "$(PREFIX)"

# --- downloads, into $(DIST) ---------------------------------------------------
# `make deb` the Debian package and `make linux-tarball` the portable Linux
# build (each built afresh in build-deb/ and build-linux/), `make dist-web`
# the browser version's zip, `make dist-source` the source tarball of HEAD;
# `make dist` every one of them and the Windows zip, with SHA256SUMS.
# `make test-package` builds the package and the portable build and plays each
# unpacked in a scratch folder.
DIST ?= dist
DIST_DIR = $(abspath $(DIST))
deb linux-tarball test-package: DEPS = play package
deb: deps
	@scripts/package-deb.sh "$(DIST_DIR)" "$(JOBS)"

linux-tarball: deps
	@scripts/package-linux.sh "$(DIST_DIR)" "$(JOBS)"

dist-source:
	@scripts/dist-source.sh "$(DIST_DIR)"

dist-web: web
	@scripts/dist-web.sh "$(BUILD)/web" "$(DIST_DIR)"

dist:
	@BUILD_TYPE='$(BUILD_TYPE)' CMAKE_ARGS='$(CMAKE_ARGS)' scripts/dist.sh "$(DIST_DIR)" "$(JOBS)" "$(BUILD)"

# (With a build's game in $(BUILD), the unpacked games must show its title
# screen too.)
test-package: deb linux-tarball
	@for t in deb tarball; do \
		KESTRION_PACKAGE_REQUIRED=1 KESTRION_DIST="$(DIST_DIR)" bash tests/package/$${t}_test.sh \
		    "$$(scripts/dist-version.sh)" $(if $(wildcard $(BUILD)/game/kestrion),"$(BUILD)/game") || exit 1; \
	done

bench: DEPS = play test bench
bench: deps build
	@scripts/run-bench.sh $(BUILD)

clean:
	rm -rf $(BUILD) $(WEB_BUILD) $(WINDOWS_BUILD)/build
