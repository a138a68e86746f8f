# Quilltone: make run | make test | make bench
#   BUILD=<folder>  build folder (default: build); the sanitizer builds go to <folder>-asan and
#                   <folder>-tsan

BUILD      ?= build
ASAN_BUILD ?= $(BUILD)-asan
TSAN_BUILD ?= $(BUILD)-tsan
JOBS       ?= $(shell nproc)
CMAKE_GEN  ?= -G Ninja

# ccache: the framework's sources use __TIME__, sources read a precompiled
# header (pch_defines); share hits between build folders.
export CCACHE_SLOPPINESS := time_macros,pch_defines,include_file_mtime,include_file_ctime
export CCACHE_BASEDIR    := $(CURDIR)
export CCACHE_NOHASHDIR  := 1

.PHONY: all deps build asan-build tsan-build tsan-engine-build run test unit-test asan-test tsan-test \
        bench clean

all: build

deps:
	@./scripts/install-deps.sh

# The program as a packager builds it (Release, -O3): what runs and what is
# tested are the same code, and the tests see what optimisation can expose.
$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Release

# The sanitizer builds keep line tables only (-g1): their reports still name
# files and lines, and they compile a good deal faster.
$(ASAN_BUILD)/build.ninja:
	cmake -S . -B $(ASAN_BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug \
	    -DCMAKE_C_FLAGS_DEBUG="-O1 -g1" -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" \
	    -DQUILLTONE_SANITIZE=ON -DQUILLTONE_BUILD_PLUGINS=OFF \
	    -DQUILLTONE_BUILD_BENCHMARKS=OFF \
	    -DQUILLTONE_TEST_PLUGIN_DIR=$(abspath $(BUILD))/share/quilltone/CompiledPlugins

$(TSAN_BUILD)/build.ninja:
	cmake -S . -B $(TSAN_BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	    -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" \
	    -DQUILLTONE_TSAN=ON -DQUILLTONE_BUILD_PLUGINS=OFF \
	    -DQUILLTONE_BUILD_BENCHMARKS=OFF -DQUILLTONE_BUILD_APP=OFF \
	    -DQUILLTONE_TEST_PLUGIN_DIR=$(abspath $(BUILD))/share/quilltone/CompiledPlugins

build: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

# Only what runs under the sanitizers: the unit tests and the application's
# in-process windowed tests.
asan-build: deps $(ASAN_BUILD)/build.ninja
	cmake --build $(ASAN_BUILD) -j $(JOBS) --target unit_tests $(ASAN_WINDOWED_TARGETS)

tsan-build: deps $(TSAN_BUILD)/build.ninja
	cmake --build $(TSAN_BUILD) -j $(JOBS)

run: build
	@./scripts/run.sh $(BUILD)/bin/quilltone

# Every test of the normal build (windows under Xvfb, live audio on a JACK dummy
# server, both started by the tests' fixtures), then the unit tests again under
# AddressSanitizer and UndefinedBehaviorSanitizer, then the audio engine's and
# track graphs' tests (where the audio thread meets the message thread) under
# ThreadSanitizer.
TSAN_SUBSYSTEMS := test_engine test_trackgraph
# The whole program's start-up and shut-down (windows, audio device) also run
# under AddressSanitizer: the application's in-process windowed tests.
ASAN_WINDOWED_TARGETS := test_app_gui test_app_jack
# The unit tests (test_<subsystem>) and those, in one run: the windowed ones
# hold the display one at a time while the unit tests use the other cores.
ASAN_TESTS := ^test_[a-z]+\.|^test_app_(gui|jack)\.
TSAN_ENV := TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$(CURDIR)/tests/support/tsan.supp"

test: build asan-build tsan-engine-build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)
	ctest --test-dir $(ASAN_BUILD) --output-on-failure -j $(JOBS) -R '$(ASAN_TESTS)'
	$(TSAN_ENV) ctest --test-dir $(TSAN_BUILD) --output-on-failure -j $(JOBS) -LE 'gui|jack' \
	    -R '^($(subst $() ,|,$(TSAN_SUBSYSTEMS)))\.'

tsan-engine-build: deps $(TSAN_BUILD)/build.ninja
	cmake --build $(TSAN_BUILD) -j $(JOBS) --target $(TSAN_SUBSYSTEMS)

# Quicker loops while developing.
unit-test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

asan-test: asan-build
	ctest --test-dir $(ASAN_BUILD) --output-on-failure -j $(JOBS) -R '$(ASAN_TESTS)'

# The unit tests under ThreadSanitizer (the concurrency stress tests are the point).
tsan-test: tsan-build
	$(TSAN_ENV) ctest --test-dir $(TSAN_BUILD) --output-on-failure -j $(JOBS) -LE 'gui|jack'

bench: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS) --target benchmarks
	@./scripts/run-benchmarks.sh $(BUILD)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(TSAN_BUILD)
