# The whole interface a new user needs: make test, make bench, make fuzz.
JOBS ?= $(shell nproc)
FUZZ_SECONDS ?= 60
CMAKE_GEN := -G Ninja

.PHONY: all deps test bench fuzz tsan play clean

all: test

deps:
	@bash scripts/install-deps

# A CTest entry runs several cases of a suite, each in a process of its own
# (cmake/Layers.cmake); every case's outcome goes to build/test/cases.log,
# and the run ends with the count of cases listed, run and passed.
CASE_LOG := $(CURDIR)/build/test/cases.log

# The sanitized build uses clang: it compiles the test sources in less than
# half gcc's time, and its sanitizers check more (an overflowing pointer,
# a float too large for its integer).
test: deps
	cmake -S . -B build/test $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug -DVELMORA_SANITIZE=ON \
	  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
	cmake --build build/test -j $(JOBS)
	@rm -f $(CASE_LOG)
	@VELMORA_CASE_LOG=$(CASE_LOG) ctest --test-dir build/test --output-on-failure -j $(JOBS); status=$$?; \
	listed=$$(find build/test -name '*_tests.cmake' -exec sed -n 's/^# \([0-9]*\) cases in.*/\1/p' {} + | \
	  awk '{n += $$1} END {print n + 0}'); \
	touch $(CASE_LOG); awk -v listed=$$listed '{n++; c[$$2]++} END { \
	  printf "Cases: %d listed, %d run: %d passed, %d skipped, %d failed\n", \
	    listed, n, c["passed"], c["skipped"], c["failed"] }' $(CASE_LOG); \
	exit $$status

bench: deps
	cmake -S . -B build/release $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMORA_BENCH=ON -DVELMORA_TESTS=OFF
	cmake --build build/release -j $(JOBS)
	@set -e; for b in build/release/bench/bench_*; do echo "== $$b"; $$b; done

# Every target runs on its seeds for FUZZ_SECONDS within 1 GiB and 10 s an
# input; a crash, leak, time-out or running out of memory fails the run (the
# input is kept under build/fuzz/artifacts/), after every target has had its
# turn. Leaks inside libraries we only call are suppressed by name
# (tests/fuzz/lsan.supp).
FUZZ_FLAGS := -rss_limit_mb=1024 -timeout=10
FUZZ_ENV := LSAN_OPTIONS=suppressions=$(CURDIR)/tests/fuzz/lsan.supp:print_suppressions=0

fuzz: deps
	CC=clang CXX=clang++ cmake -S . -B build/fuzz $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMORA_FUZZ=ON -DVELMORA_TESTS=OFF
	cmake --build build/fuzz -j $(JOBS)
	@failed=""; mkdir -p build/fuzz/artifacts; \
	for f in build/fuzz/tests/fuzz/fuzz_*; do \
	  name=$$(basename $$f | sed 's/^fuzz_//'); \
	  mkdir -p build/fuzz/corpus/$$name; \
	  echo "== fuzz $$name for $(FUZZ_SECONDS) s"; \
	  $(FUZZ_ENV) $$f -max_total_time=$(FUZZ_SECONDS) $(FUZZ_FLAGS) -print_final_stats=1 \
	    -artifact_prefix=build/fuzz/artifacts/$$name- \
	    build/fuzz/corpus/$$name tests/fuzz/corpus/$$name || failed="$$failed $$name"; \
	done; \
	if [ -n "$$failed" ]; then echo "== fuzz targets that failed:$$failed"; exit 1; fi

# Builds the program alone into build/release/game/, (re)makes the packed
# demo data there when the manifest or the generator changed, and starts the
# game. Until the program exists it stops after the data with a message.
PLAY_DIR := build/release/game
PLAY_STAMP := build/release/demo-data.stamp
PLAY_GENERATOR := build/release/tools/demo-data/velmora-demo-data

play: deps
	cmake -S . -B build/release $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMORA_TESTS=OFF
	cmake --build build/release --target velmora-demo-data -j $(JOBS)
	@if ninja -C build/release -t targets all 2>/dev/null | grep -q '^velmora:'; then \
	  cmake --build build/release --target velmora -j $(JOBS); \
	fi
	@if [ ! -f $(PLAY_STAMP) ] || [ -n "$$(find tools/demo-data $(PLAY_GENERATOR) -newer $(PLAY_STAMP) | head -n 1)" ]; then \
	  $(PLAY_GENERATOR) --out $(PLAY_DIR) --pack && touch $(PLAY_STAMP); \
	else \
	  echo "make play: the demo data in $(PLAY_DIR) is up to date"; \
	fi
	@if [ ! -x $(PLAY_DIR)/velmora ]; then \
	  echo "make play: the demo data is ready in $(PLAY_DIR), but there is no velmora program to start yet."; \
	  exit 1; \
	fi
	cd $(PLAY_DIR) && ./velmora

# The threaded framework, audio and game tests under ThreadSanitizer.
tsan: deps
	cmake -S . -B build/tsan $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug -DVELMORA_TSAN=ON
	cmake --build build/tsan -j $(JOBS)
	ctest --test-dir build/tsan --output-on-failure -j $(JOBS) -L 'framework|audio|game'

clean:
	rm -rf build
