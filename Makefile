# Entry points: `make demo` builds and starts the program on the sample database,
# `make test` builds with the sanitizers and runs every test.
JOBS   ?= $(shell nproc 2>/dev/null || echo 2)
PREFIX ?= /usr/local

.PHONY: setup build demo test install bench fuzz clean

setup:
	@scripts/setup.sh

build: setup
	cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTABLORIX_TESTS=OFF >/dev/null
	cmake --build build -j $(JOBS)

demo: build
	rm -rf build/demo && mkdir -p build/demo && cp examples/* build/demo/
	cd build/demo && ../tablorix ADDRESS

test: setup
	cmake -S . -B build-test -DCMAKE_BUILD_TYPE=Debug -DTABLORIX_SANITIZE=ON >/dev/null
	cmake --build build-test -j $(JOBS)
	cd build-test && ctest --output-on-failure -j $(JOBS) --timeout 300

install: build
	cmake --install build --prefix $(PREFIX)

clean:
	rm -rf build build-test build-bench build-fuzz

# libFuzzer on each target for FUZZ_SECONDS; new inputs go to build-fuzz/corpus, crashes to
# build-fuzz/crashes. The files live in memory where it can, since every record write is synced.
FUZZ_SECONDS ?= 60
FUZZ_TARGETS := header index program
FUZZ_TMPDIR := $(shell [ -d /dev/shm ] && echo /dev/shm || echo $${TMPDIR:-/tmp})

fuzz:
	@scripts/setup.sh fuzz
	cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
	  -DTABLORIX_SANITIZE=ON -DTABLORIX_FUZZ=ON -DTABLORIX_TESTS=OFF >/dev/null
	cmake --build build-fuzz -j $(JOBS)
	@for t in $(FUZZ_TARGETS); do \
	  mkdir -p $(CURDIR)/build-fuzz/corpus/$$t $(CURDIR)/build-fuzz/crashes && \
	  echo "== $$t: $(FUZZ_SECONDS) s" && \
	  TMPDIR=$(FUZZ_TMPDIR) build-fuzz/fuzz/$${t}_fuzzer -max_total_time=$(FUZZ_SECONDS) -print_final_stats=1 \
	    -artifact_prefix=$(CURDIR)/build-fuzz/crashes/$$t- \
	    $(CURDIR)/build-fuzz/corpus/$$t $(CURDIR)/fuzz/corpus/$$t 2>build-fuzz/$$t.log \
	    || { tail -n 40 build-fuzz/$$t.log; exit 1; }; \
	  grep -E '^stat::(number_of_executed_units|new_units_added)' build-fuzz/$$t.log; \
	done

# The benchmarks, optimised, on the largest database the format allows (generated in a
# temporary directory); BENCH_ARGS passes options such as --benchmark_filter=find.
BENCH_ARGS ?=

bench: setup
	cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DTABLORIX_BENCH=ON -DTABLORIX_TESTS=OFF >/dev/null
	cmake --build build-bench -j $(JOBS)
	build-bench/bench/tablorix_bench $(BENCH_ARGS)
