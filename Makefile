# Thin wrapper over CMake: `make run` and `make test` are the two commands.
BUILD       ?= build
BUILD_ASAN  ?= build-sanitize
BUILD_WIN   ?= build-windows
JOBS        ?= $(shell nproc 2>/dev/null || echo 2)
EXAMPLE     ?= euclid.txt

.PHONY: all deps configure build run test test-sanitize clean deps-windows windows test-windows \
        clean-windows format format-check

all: build

deps:
	@tools/install-deps.sh python3:python3 dot:graphviz

$(BUILD)/CMakeCache.txt: | deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo

configure: $(BUILD)/CMakeCache.txt

build: deps configure
	cmake --build $(BUILD) -j $(JOBS)

# Runs the bundled example from examples/, which has its own output/ folder.
run: build
	cd examples && ../$(BUILD)/polytran $(EXAMPLE)

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

test-sanitize: deps
	cmake -S . -B $(BUILD_ASAN) -DCMAKE_BUILD_TYPE=Debug -DPOLYTRAN_SANITIZE=ON
	cmake --build $(BUILD_ASAN) -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --test-dir $(BUILD_ASAN) --output-on-failure -j $(JOBS)

clean:
	rm -rf $(BUILD) $(BUILD_ASAN)

# The page's tooling from npm, pinned by web/package-lock.json: esbuild bundles
# the page's modules, Prettier and ESLint check its scripts.
WEB_TOOLS = web/node_modules/.package-lock.json
$(WEB_TOOLS): web/package.json web/package-lock.json
	@tools/install-deps.sh node:nodejs npm:npm
	cd web && npm ci --no-audit --no-fund --loglevel=error
	@touch $@

# Every C++ source of src/ and tests/ in the layout of .clang-format, and the
# page's scripts (and their tests) in Prettier's layout and clean by ESLint.
FORMAT_SOURCES = $(shell find src tests -name node_modules -prune -o \( -name '*.cpp' -o -name '*.h' \) -print | \
                   LC_ALL=C sort)
WEB_SCRIPTS    = $(sort $(wildcard web/*.mjs web/*.js web/js/*.js tests/web/*.mjs))
PRETTIER       = web/node_modules/.bin/prettier --config web/.prettierrc.json
ESLINT         = web/node_modules/.bin/eslint --config web/eslint.config.mjs --max-warnings 0
format: $(WEB_TOOLS)
	@tools/install-deps.sh clang-format:clang-format
	clang-format -i $(FORMAT_SOURCES)
	$(PRETTIER) --log-level warn --write $(WEB_SCRIPTS)

format-check: $(WEB_TOOLS)
	@tools/install-deps.sh clang-format:clang-format
	clang-format --dry-run --Werror $(FORMAT_SOURCES)
	$(PRETTIER) --check $(WEB_SCRIPTS)
	$(ESLINT) $(WEB_SCRIPTS)

# Windows: a cross build with mingw-w64 into $(BUILD_WIN)/polytran.exe and
# polytran-grade.exe (static, no DLLs beside them), and the end-to-end cases
# and the grader's class run against them under wine.
deps-windows:
	@tools/install-deps.sh g++-mingw-w64-x86-64

$(BUILD_WIN)/CMakeCache.txt: | deps-windows
	cmake -S . -B $(BUILD_WIN) -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/mingw-w64.cmake \
	  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPOLYTRAN_TESTS=OFF

windows: deps-windows $(BUILD_WIN)/CMakeCache.txt
	cmake --build $(BUILD_WIN) -j $(JOBS)

test-windows: windows
	@tools/install-deps.sh wine64
	tools/wine-e2e.sh $(BUILD_WIN)/polytran.exe tests/e2e/cases
	POLYTRAN_E2E_PLATFORM=windows tests/grader/e2e/run.sh $(BUILD_WIN)/polytran-grade.exe .

clean-windows:
	rm -rf $(BUILD_WIN)

# Fuzzing with libFuzzer (clang): every target for FUZZ_SECONDS on its corpus.
BUILD_FUZZ   ?= build-fuzz
FUZZ_SECONDS ?= 300
FUZZ_JOBS    ?= 1
.PHONY: fuzz fuzz-build
fuzz-build:
	@tools/install-deps.sh clang++:clang libclang-rt-14-dev
	CC=clang CXX=clang++ cmake -S . -B $(BUILD_FUZZ) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DPOLYTRAN_FUZZ=ON -DPOLYTRAN_TESTS=OFF
	cmake --build $(BUILD_FUZZ) -j $(JOBS)

fuzz: fuzz-build
	tools/fuzz.sh $(BUILD_FUZZ) $(FUZZ_SECONDS) $(FUZZ_JOBS)

# Benchmarks against gp, lua5.4 and python3 (bench/README.md): a release build
# of its own, then one table.  BENCH_RUNS runs per system (median shown).
BUILD_RELEASE ?= build-release
BENCH_RUNS    ?= 5
BENCH_ARGS    ?=
.PHONY: bench bench-build
bench-build: deps
	cmake -S . -B $(BUILD_RELEASE) -DCMAKE_BUILD_TYPE=Release \
	  -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" -DPOLYTRAN_TESTS=OFF
	cmake --build $(BUILD_RELEASE) -j $(JOBS)

bench: bench-build
	@tools/install-deps.sh gp:pari-gp lua5.4:lua5.4 luac5.4:lua5.4 python3:python3
	bench/run.sh $(BUILD_RELEASE)/polytran --runs $(BENCH_RUNS) $(BENCH_ARGS)

# The grader on a class of 200 submissions x 10 tests, on GRADE_JOBS cores.
GRADE_JOBS ?= 2
.PHONY: bench-grade
bench-grade: bench-build
	python3 bench/grade.py $(BUILD_RELEASE)/polytran-grade --runs $(BENCH_RUNS) --jobs $(GRADE_JOBS)

# The page: the same sources built with Emscripten into $(BUILD_WEB)/site/,
# with the page's modules bundled into one script (esbuild, from $(WEB_TOOLS)),
# so that it opens from file:// or any static server.  Debian's Emscripten runs its
# JS optimizer on Node with acorn from node-acorn, found through NODE_PATH.
BUILD_WEB ?= build-web
WEB_ENV    = NODE_PATH=/usr/share/nodejs$(if $(NODE_PATH),:$(NODE_PATH)) \
             $(if $(shell [ -w /usr/share/emscripten/cache ] || echo no),EM_CACHE=$(HOME)/.cache/polytran-emscripten)
.PHONY: deps-web web test-web bench-web
deps-web:
	@tools/install-deps.sh emcc:emscripten node-acorn node:nodejs unicode-data

$(BUILD_WEB)/CMakeCache.txt: | deps-web
	$(WEB_ENV) emcmake cmake -S . -B $(BUILD_WEB) -DCMAKE_BUILD_TYPE=Release -DPOLYTRAN_TESTS=OFF

web: deps-web $(BUILD_WEB)/CMakeCache.txt $(WEB_TOOLS)
	$(WEB_ENV) cmake --build $(BUILD_WEB) -j $(JOBS)
	node web/build-site.mjs $(BUILD_WEB)/polytran_web.js $(BUILD_WEB)/site

# The page in headless Chromium against the native build (tests/web/), and the
# grader's class page (tests/grader/html.mjs), and the engine's recorded runs
# against the native --trace.
test-web: build web
	@tools/install-deps.sh chromium:chromium npm:npm
	cd tests/web && npm ci --no-audit --no-fund --loglevel=error
	node tests/web/run.mjs $(BUILD)/polytran $(BUILD_WEB)/site
	node tests/web/console-and-state.mjs $(BUILD)/polytran $(BUILD_WEB)/site
	node tests/grader/html.mjs $(BUILD)/polytran-grade
	node tests/web/errors.mjs $(BUILD)/polytran $(BUILD_WEB)/site
	node tests/web/record.mjs $(BUILD)/polytran $(BUILD_WEB)/polytran_web.js
	node tests/web/tree.mjs $(BUILD)/polytran $(BUILD_WEB)/site
	node tests/web/runpane.mjs $(BUILD)/polytran $(BUILD_WEB)/site

# Translation time of a generated 1 MB source in the page against the native build.
bench-web: build web
	@tools/install-deps.sh chromium:chromium npm:npm
	cd tests/web && npm ci --no-audit --no-fund --loglevel=error
	node tests/web/bench.mjs $(BUILD)/polytran $(BUILD_WEB)/site
