# Entry points: `make` builds the program, `make demo` builds and starts it on the sample
# database, `make test` builds with the sanitizers and runs every test. Each target first runs
# scripts/setup.sh for what it needs.
JOBS   ?= $(shell nproc 2>/dev/null || echo 2)
PREFIX ?= /usr/local
# Where the program is built; the packaging test points it elsewhere.
BUILD_DIR := build

.PHONY: build demo test install uninstall package bench fuzz clean

# With the C++ runtime and terminfo linked in; TABLORIX_STATIC_RUNTIME=OFF links them shared.
TABLORIX_STATIC_RUNTIME ?= ON

# The optimised program: what `make install` and `make package` ship, and `make bench` measures.
define build_program
cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=Release -DTABLORIX_STATIC_RUNTIME=$(TABLORIX_STATIC_RUNTIME) \
  -DTABLORIX_TESTS=OFF >/dev/null
cmake --build $(BUILD_DIR) -j $(JOBS)
endef

build:
	@scripts/setup.sh build
	$(build_program)

demo: build
	rm -rf $(BUILD_DIR)/demo && mkdir -p $(BUILD_DIR)/demo && cp examples/* $(BUILD_DIR)/demo/
	cd $(BUILD_DIR)/demo && ../tablorix ADDRESS

test:
	@scripts/setup.sh test
	cmake -S . -B build-test -DCMAKE_BUILD_TYPE=Debug -DTABLORIX_SANITIZE=ON >/dev/null
	cmake --build build-test -j $(JOBS)
	cd build-test && ctest --output-on-failure -j $(JOBS) --timeout 300

# Stripped on the way in. What was installed is listed (with DESTDIR in front, which CMake's
# own install_manifest.txt leaves out) in installed_files.txt, apart from install_manifest.txt,
# which `make package` rewrites with the package's paths.
install: build
	cmake --install $(BUILD_DIR) --prefix $(PREFIX) --strip
	awk -v destdir='$(DESTDIR)' '{ print destdir $$0 }' $(BUILD_DIR)/install_manifest.txt \
	  > $(BUILD_DIR)/installed_files.txt

# Removes what the last `make install` put in place, and the program's own doc directory.
uninstall:
	@[ -f $(BUILD_DIR)/installed_files.txt ] || \
	  { echo "no $(BUILD_DIR)/installed_files.txt: nothing was installed from here" >&2; exit 1; }
	@while IFS= read -r file; do rm -fv "$$file"; done < $(BUILD_DIR)/installed_files.txt
	@sed -n 's|/doc/tablorix/copyright$$|/doc/tablorix|p' $(BUILD_DIR)/installed_files.txt | \
	  while IFS= read -r dir; do [ ! -d "$$dir" ] || rmdir -v --ignore-fail-on-non-empty "$$dir"; done
	rm $(BUILD_DIR)/installed_files.txt

# The Debian package, $(BUILD_DIR)/tablorix_VERSION_ARCH.deb; tests/packaging/package_test.sh
# builds, installs and removes it.
package:
	@scripts/setup.sh package
	$(build_program)
	cd $(BUILD_DIR) && cpack

clean:
	rm -rf build build-test build-bench build-fuzz

# libFuzzer on each target for FUZZ_SECONDS; new inputs go to build-fuzz/corpus, crashes to
# build-fuzz/crashes. The files live in memory where it can, since every record write is synced.
FUZZ_SECONDS ?= 60
FUZZ_TARGETS := header index program import where json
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
# temporary directory); BENCH_ARGS passes options such as --benchmark_filter=find. The program
# they run is the one `make install` builds, installed stripped into build-bench/installed;
# beside it, for reference, the same on the shared C++ runtime and terminfo.
BENCH_ARGS ?=

bench:
	@scripts/setup.sh bench
	$(build_program)
	cmake --install $(BUILD_DIR) --prefix $(CURDIR)/build-bench/installed --strip >/dev/null
	cmake -S . -B build-bench/shared-runtime -DCMAKE_BUILD_TYPE=Release -DTABLORIX_STATIC_RUNTIME=OFF \
	  -DTABLORIX_TESTS=OFF >/dev/null
	cmake --build build-bench/shared-runtime -j $(JOBS)
	cmake --install build-bench/shared-runtime --prefix $(CURDIR)/build-bench/shared-runtime/installed \
	  --strip >/dev/null
	cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DTABLORIX_BENCH=ON -DTABLORIX_TESTS=OFF \
	  -DTABLORIX_BENCH_PROGRAM=$(CURDIR)/build-bench/installed/bin/tablorix \
	  -DTABLORIX_BENCH_SHARED_RUNTIME_PROGRAM=$(CURDIR)/build-bench/shared-runtime/installed/bin/tablorix \
	  >/dev/null
	cmake --build build-bench -j $(JOBS) --target tablorix_bench
	build-bench/bench/tablorix_bench $(BENCH_ARGS)
