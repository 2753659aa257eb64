# The same entry points as ./run.sh, for those who type make.
.PHONY: demo test bench build clean

build:
	@scripts/setup.sh

demo test bench:
	@./run.sh $@

clean:
	rm -rf build
