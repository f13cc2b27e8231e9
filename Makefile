# Entry points: `make run` builds and starts Pelmar on the simulated command station,
# `make test` builds and runs every test, `make fuzz` builds the fuzzers and runs each for
# FUZZ_SECONDS, `make screenshots` takes the README's pictures of the running program, `make tidy`
# runs clang-tidy, `make format` rewrites the C++ files that drift from .clang-format and
# `make format-check` lists them. All of them install what is missing first and treat warnings
# as errors.
BUILD ?= build
JOBS ?= $(shell nproc)
# Most tests wait on timers, peers and servers far more than they compute: on a small machine
# four at a time keep its cores busy where one per core would leave them idle.
TEST_JOBS ?= $(shell n=$$(nproc); [ $$n -lt 4 ] && echo 4 || echo $$n)
CMAKE_FLAGS ?=
FUZZ_SECONDS ?= 30
# `make bench BASELINE="/path/a/pelmar-probed /path/b/pelmar-probed"`: the flood and stream
# benchmarks run these builds of other commits beside this one, alternating, and print ratios.
BASELINE ?=
BENCH_BASELINES = $(foreach b,$(BASELINE),--baseline $(b))

.PHONY: run test bench setup build clean screenshots tidy format format-check

setup:
	@echo "== Checking the packages the build needs"
	@scripts/setup.sh

build: setup
	@echo "== Building in $(BUILD)/"
	@cmake -S . -B $(BUILD) -G Ninja -DPELMAR_WERROR=ON $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	@echo "== Starting Pelmar"
	@scripts/run.sh $(BUILD)

screenshots: build
	@echo "== Taking the pictures in doc/"
	@scripts/run.sh $(BUILD) --pictures doc
	@echo "== The window under a dark desktop theme (GTK's Adwaita dark, through Qt's GTK theme)"
	@QT_QPA_PLATFORMTHEME=gtk3 GTK_THEME=Adwaita:dark scripts/run.sh $(BUILD) --pictures $(BUILD)/run/dark
	@cp $(BUILD)/run/dark/pelmar.png doc/pelmar-dark.png

test: build
	@echo "== Running the tests"
	@ctest --test-dir $(BUILD) --output-on-failure -j $(TEST_JOBS) --timeout 300

# clang-tidy (.clang-tidy) over the program's, the layer's and the simulator's sources as the
# build compiles them; any finding fails.
tidy: build
	@scripts/tidy.sh $(BUILD) $(JOBS)

# Every C++ file git knows, rewritten in place by .clang-format; format-check only lists the
# files that would change.
format: setup
	@git ls-files '*.cpp' '*.h' | xargs $$(command -v clang-format-14 || echo clang-format) -i --style=file

format-check: setup
	@scripts/format-check.sh

bench: setup
	@echo "== Building the benchmarks in build-bench/"
	@cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DPELMAR_TESTS=OFF -DPELMAR_BENCHMARKS=ON -DPELMAR_WERROR=ON >/dev/null
	@cmake --build build-bench -j $(JOBS)
	@for b in build-bench/bench/*_bench; do \
		case $$b in */flood_bench|*/stream_bench) args="$(BENCH_BASELINES)";; *) args=;; esac; \
		echo "== $$b $$args"; QT_QPA_PLATFORM=offscreen $$b $$args || exit 1; done

# `make install` puts the program, its desktop entry, icon, manual pages and README under
# PREFIX (inside DESTDIR when given); `make package` builds the Debian package in build-package/.
PREFIX ?= /usr/local
DESTDIR ?=

.PHONY: install package

install: build
	@echo "== Installing into $(DESTDIR)$(PREFIX)"
	@DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"

package: setup
	@echo "== Building the Debian package in build-package/"
	@cmake -S . -B build-package -G Ninja -DCMAKE_BUILD_TYPE=Release -DPELMAR_TESTS=OFF >/dev/null
	@cmake --build build-package -j $(JOBS)
	@cd build-package && cpack -G DEB >cpack.log || { cat cpack.log; exit 1; }
	@echo "== $$(ls build-package/pelmar_*.deb)"

.PHONY: fuzz
fuzz: setup
	@echo "== Building the fuzzers in build-fuzz/"
	@cmake -S . -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
		-DPELMAR_SANITIZER=address -DPELMAR_FUZZERS=ON -DPELMAR_TESTS=OFF -DPELMAR_WERROR=ON >/dev/null
	@cmake --build build-fuzz --target fuzzers -j $(JOBS)
	@scripts/fuzz.sh build-fuzz $(FUZZ_SECONDS)

clean:
	rm -rf $(BUILD) build-asan build-tsan build-bench build-release build-clang build-fuzz build-package
