# Convenience front end over CMake.
BUILD ?= build
JOBS  ?= $(shell nproc 2>/dev/null || echo 4)

.PHONY: all build test run bench fuzz clean

all: build

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD)

build: $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

# Without GoogleTest the tests are not built: the configuration is run again
# (it finds GoogleTest once installed), else make test says what to install.
TESTS_BUILT = test -f $(BUILD)/tests/CTestTestfile.cmake
# A test that fails is run once more (its first failure stays in the log):
# end-to-end tests wait on real processes with time-outs that a machine
# loaded far beyond its cores can exceed. A test failing twice fails the run.

test: build
	@$(TESTS_BUILT) || { cmake -S . -B $(BUILD) >/dev/null && cmake --build $(BUILD) -j $(JOBS); }
	@$(TESTS_BUILT) || { echo "make test: GoogleTest is not installed, so the tests cannot be built."; \
	  echo "  Install it (Debian/Ubuntu: apt-get install libgtest-dev), then run make test again."; exit 1; }
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --repeat until-pass:2

run: build
	./tools/demo.sh $(BUILD)

bench: build
	@for b in $(BUILD)/bench/*_bench; do echo "== $$b"; $$b; done

# Each fuzz target for FUZZ_SECONDS, in a build of its own under the sanitizers.
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 30
fuzz:
	cmake -S . -B $(FUZZ_BUILD) -DQX_FUZZ=ON -DQX_BUILD_TESTS=OFF -DQX_BUILD_BENCH=OFF
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target qxfuzz
	@for f in $(FUZZ_BUILD)/fuzz/fuzz_*; do \
	  [ -x "$$f" ] || continue; echo "== $$f"; \
	  "$$f" -max_total_time=$(FUZZ_SECONDS) || exit 1; done

clean:
	rm -rf $(BUILD) $(FUZZ_BUILD)
