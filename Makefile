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

.PHONY: all deps configure build play test bench clean install web play-web test-web

all: build

deps:
	@scripts/install-deps.sh

configure:
	@if [ ! -f "$(BUILD)/CMakeCache.txt" ] || [ "$$(cat "$(CONFIG_STAMP)" 2>/dev/null)" != '$(CONFIG)' ]; then \
		echo "cmake -S . -B $(BUILD) $(CONFIG)"; \
		rm -f "$(CONFIG_STAMP)"; \
		cmake -S . -B "$(BUILD)" $(CONFIG) && printf '%s\n' '$(CONFIG)' > "$(CONFIG_STAMP)"; \
	fi

build: configure
	cmake --build $(BUILD) -j $(JOBS)

# The game and its data files only.
play: deps configure
	cmake --build $(BUILD) -j $(JOBS) --target kestrion game_data
	cd $(BUILD)/game && ./kestrion $(ARGS)

test: deps build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)
	@if [ "$(WEB)" != 0 ]; then $(MAKE) --no-print-directory test-web; fi

# The browser version: emscripten builds it in $(WEB_BUILD) and writes the
# page to $(BUILD)/web; its data files are the native build's.  WEB=0 leaves
# it out of `make test`.
WEB_BUILD ?= build-web
WEB       ?= 1
web: deps configure
	cmake --build $(BUILD) -j $(JOBS) --target kestrion game_data
	@scripts/build-web.sh "$(BUILD)" "$(WEB_BUILD)" "$(JOBS)" '$(CMAKE_ARGS)'

# Serves the page on 127.0.0.1 and prints the address to open.
play-web: web
	@python3 scripts/serve-web.py "$(BUILD)/web"

# The node build against the native one, then the page in a real browser.
test-web: web
	@scripts/test-web.sh "$(BUILD)" "$(WEB_BUILD)"

# The game, its data, desktop entry, icon, metainfo and manual under PREFIX.
install: build
	cmake --install $(BUILD) --prefix "$(PREFIX)"

bench: build
	@scripts/run-bench.sh $(BUILD)

clean:
	rm -rf $(BUILD) $(WEB_BUILD)
