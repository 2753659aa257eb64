# Entry points for people; the build itself is CMake's, in build/.
.PHONY: demo test bench build clean

build:
	@scripts/setup.sh

demo: build
	@examples/demo.sh

test: build
	@cd build && ctest --output-on-failure -j "$$(nproc)"

bench: build
	@bench/run.sh

clean:
	rm -rf build
