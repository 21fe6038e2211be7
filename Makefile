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
