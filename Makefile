# SPDX-License-Identifier: GPL-3.0-or-later
# Velmora: every set-up step starts by installing what is missing.
BUILD ?= build
JOBS ?= $(shell nproc)
XVFB = xvfb-run -a -s "-screen 0 1280x1024x24"

.PHONY: deps build data play test test-asan bench clean fuzz soak

deps:
	@bash scripts/deps.sh

build: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

data: build
	@if [ -x $(BUILD)/velmora-data ]; then $(BUILD)/velmora-data --out $(BUILD)/velmora.app/Contents/Resources/data; fi

play: data
	@cd $(BUILD) && ./velmora.app/Contents/MacOS/velmora

# Every test: the display tests run under Xvfb with Mesa's software OpenGL. The tests that
# send real X input to a window or change the screen mode run alone, so no other test's
# window can take their input.
XINPUT_TESTS = XInput|GameRun|FullScreen|ScaledWindow
test: data test-asan
	@cd $(BUILD) && $(XVFB) ctest --output-on-failure -j 2 -E '$(XINPUT_TESTS)'
	@cd $(BUILD) && $(XVFB) ctest --output-on-failure -R '$(XINPUT_TESTS)'

# The readers of outside files, under AddressSanitizer and UndefinedBehaviorSanitizer.
test-asan: deps
	@cmake -S . -B $(BUILD)-asan -DCMAKE_BUILD_TYPE=Debug -DVELMORA_SANITIZE=ON >/dev/null
	@cmake --build $(BUILD)-asan -j $(JOBS) --target velmora_tests
	@cd $(BUILD)-asan && ASAN_OPTIONS=detect_leaks=0 ./velmora_tests --gtest_filter='*Readers*:*Crasher*:*Fuzz*'

# ---- fuzzing and the soak ------------------------------------------------------------
# make fuzz: every reader of outside files under libFuzzer with AddressSanitizer and
# UndefinedBehaviorSanitizer, FUZZ_SECONDS each (FUZZ_TARGETS="png bmp" runs only those).
# Fails on any crash, leak, undefined behaviour or timeout; prints each target's runs.
FUZZ_SECONDS ?= 60
FUZZ_TARGETS ?=
fuzz: deps
	@cmake -S . -B $(BUILD)-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMORA_FUZZ=ON \
	  -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 >/dev/null
	@cmake --build $(BUILD)-fuzz -j $(JOBS) --target fuzz_targets
	@bash scripts/fuzz.sh $(BUILD)-fuzz $(FUZZ_SECONDS) "$(FUZZ_TARGETS)"

# make soak: SOAK_EVENTS random player events (default 100,000) through the real main
# loop on a 300-piece puzzle, under AddressSanitizer and UndefinedBehaviorSanitizer, with
# the table's invariants checked every pass (SOAK_SEED=n replays a run); then the kill
# test, KILL_ROUNDS kills (default 1,000) of a child saving a 300-piece game.
SOAK_EVENTS ?= 100000
SOAK_SEED ?=
KILL_ROUNDS ?= 1000
soak: data
	@cmake -S . -B $(BUILD)-asan -DCMAKE_BUILD_TYPE=Debug -DVELMORA_SANITIZE=ON >/dev/null
	@cmake --build $(BUILD)-asan -j $(JOBS) --target velmora_soak
	@cd $(BUILD)-asan && SOAK_DATA=$(abspath $(BUILD))/velmora.app/Contents/Resources/data \
	  SOAK_EVENTS=$(SOAK_EVENTS) SOAK_SEED=$(SOAK_SEED) ./velmora_soak
	@cd $(BUILD) && KILL_ROUNDS=$(KILL_ROUNDS) ./velmora_tests --gtest_filter='SaveFiles.KillDuringSaving*'

# The benchmarks of the 800 x 600 frame in a 1600 x 1200 window need a screen larger than
# the others': they run in a process of their own on a 2560 x 1440 screen.
BENCH_2X = Window2x|FirstFrameAfterResize
bench: build
	@cd $(BUILD) && $(XVFB) ./velmora_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
	  --benchmark_filter='-$(BENCH_2X)'
	@cd $(BUILD) && xvfb-run -a -s "-screen 0 2560x1440x24" ./velmora_bench --benchmark_repetitions=5 \
	  --benchmark_report_aggregates_only=true --benchmark_filter='$(BENCH_2X)'

clean:
	rm -rf $(BUILD) $(BUILD)-asan $(BUILD)-fuzz

# ---- install and uninstall -------------------------------------------------------------
# The game as a desktop game under PREFIX (default $HOME/.local: no root needed), with
# DESTDIR before it for packagers. The install lists what it wrote in
# $(PREFIX)/lib/velmora/install-manifest.txt; the uninstall removes exactly that.
PREFIX ?= $(HOME)/.local
DESTDIR ?=
.PHONY: install uninstall
install: data
	@PREFIX='$(PREFIX)' DESTDIR='$(DESTDIR)' BUILD='$(BUILD)' bash scripts/install.sh install

uninstall:
	@PREFIX='$(PREFIX)' DESTDIR='$(DESTDIR)' BUILD='$(BUILD)' bash scripts/install.sh uninstall

# ---- the Debian package --------------------------------------------------------------------
# make deb: build-deb/velmora_VERSION_amd64.deb, built by dpkg-buildpackage from debian/.
# scripts/check-deb.sh builds it, runs lintian, installs it on this machine, plays it under
# Xvfb and purges it (slow, and it needs root: not part of make test).
.PHONY: deb
deb: deps
	@OUT='$(abspath $(BUILD))-deb' bash scripts/make-deb.sh
