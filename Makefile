# The whole interface a new user needs: make test, make bench, make fuzz.
JOBS ?= $(shell nproc)
FUZZ_SECONDS ?= 60
CMAKE_GEN := -G Ninja

.PHONY: all deps test bench fuzz tsan clean

all: test

deps:
	@bash scripts/install-deps

test: deps
	cmake -S . -B build/test $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug -DVELMORA_SANITIZE=ON
	cmake --build build/test -j $(JOBS)
	ctest --test-dir build/test --output-on-failure -j $(JOBS)

bench: deps
	cmake -S . -B build/release $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMORA_BENCH=ON -DVELMORA_TESTS=OFF
	cmake --build build/release -j $(JOBS)
	@set -e; for b in build/release/bench/bench_*; do echo "== $$b"; $$b; done

# Every target runs on its seeds for FUZZ_SECONDS within 1 GiB and 10 s an
# input; a crash, leak, time-out or running out of memory fails the run (the
# input is kept under build/fuzz/artifacts/), after every target has had its
# turn.
FUZZ_FLAGS := -rss_limit_mb=1024 -timeout=10

fuzz: deps
	CC=clang CXX=clang++ cmake -S . -B build/fuzz $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMORA_FUZZ=ON -DVELMORA_TESTS=OFF
	cmake --build build/fuzz -j $(JOBS)
	@failed=""; mkdir -p build/fuzz/artifacts; \
	for f in build/fuzz/tests/fuzz/fuzz_*; do \
	  name=$$(basename $$f | sed 's/^fuzz_//'); \
	  mkdir -p build/fuzz/corpus/$$name; \
	  echo "== fuzz $$name for $(FUZZ_SECONDS) s"; \
	  $$f -max_total_time=$(FUZZ_SECONDS) $(FUZZ_FLAGS) -print_final_stats=1 \
	    -artifact_prefix=build/fuzz/artifacts/$$name- \
	    build/fuzz/corpus/$$name tests/fuzz/corpus/$$name || failed="$$failed $$name"; \
	done; \
	if [ -n "$$failed" ]; then echo "== fuzz targets that failed:$$failed"; exit 1; fi

# The threaded framework and audio tests under ThreadSanitizer.
tsan: deps
	cmake -S . -B build/tsan $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug -DVELMORA_TSAN=ON
	cmake --build build/tsan -j $(JOBS)
	ctest --test-dir build/tsan --output-on-failure -j $(JOBS) -L 'framework|audio'

clean:
	rm -rf build
