# Each command of the README is one target here.
#   make              build the programs (build/varno and the companion tools);
#                     needs only the compiler, CMake and make, and installs
#                     the Unicode library (libutf8proc-dev) when it can
#   make test         install what the tests need if it is missing (as root or
#                     with sudo -n), then configure, build and run every test
#   make demo         build and analyse the bundled example, printing the database
#   make diagrams     draw rule 2 of the example with varno-check and Graphviz
#                     (apt-get install graphviz) into examples/rule-k-to-g.svg
#   make test SANITIZE=1
#                     the same under AddressSanitizer and UndefinedBehaviorSanitizer
#                     (in build-sanitize/)
#   make fuzz FUZZ_SECONDS=60 [FUZZ_FLAGS="-seed=1 -runs=20000"]
#                     build the fuzz targets with clang++ (in build-fuzz/) and run
#                     each for FUZZ_SECONDS; FUZZ_TARGETS=name... picks some
#   make install [PREFIX=/usr/local] [DESTDIR=...]
#                     install the programs, their man pages and the examples
#   make bench        generate the whole-program benchmark (in build/bench-whole/),
#                     check it, run the program on it and append the figures to
#                     bench/whole_program/RESULTS.md; BENCH_FLAGS="--profile
#                     --instructions" adds a perf profile and callgrind counts;
#                     then, where foma and hfst are installed, checks and times
#                     the program beside them and the floor program, appending
#                     to bench/peers/RESULTS.md; PEER_FLAGS="--languages
#                     generated,huge,kazakh --rounds 7" are the defaults

JOBS ?= $(shell nproc 2>/dev/null || echo 2)
ifeq ($(SANITIZE),1)
BUILD ?= build-sanitize
CMAKE_FLAGS += -DVARNO_SANITIZE=ON
else
BUILD ?= build
endif

PREFIX ?= /usr/local
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
FUZZ_TARGETS ?= $(patsubst fuzz/%_fuzz.cpp,%,$(wildcard fuzz/*_fuzz.cpp))

.PHONY: all configure test demo diagrams install fuzz bench clean

all: configure
	cmake --build $(BUILD) -j $(JOBS) --target varno_programs

# The Unicode library of UTF-8 runs is installed when it is missing and can
# be; without it the program still builds and runs 8-bit.
PROGRAM_PACKAGES = libutf8proc-dev
INSTALL_PROGRAM_PACKAGES = sh .ci/install-packages --optional $(PROGRAM_PACKAGES)

configure:
	$(INSTALL_PROGRAM_PACKAGES)
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS)

# The tests are required here, and ctest fails when it finds none, so that
# `make test` can never pass without running them.
test:
	$(INSTALL_PROGRAM_PACKAGES)
	sh .ci/install-test-packages
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS) -DVARNO_TESTS=ON
	cmake --build $(BUILD) -j $(JOBS)
	cd $(BUILD) && ctest --output-on-failure --no-tests=error -j $(JOBS)

install: all
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"

# The output goes to a fresh file each time, so the overwrite question of an
# earlier run's output never stops the demo.
demo: all
	@rm -f $(BUILD)/demo/tiru.db && mkdir -p $(BUILD)/demo
	cd examples && $(abspath $(BUILD))/varno -x tiru -i tiru.txt -o $(abspath $(BUILD))/demo/tiru.db
	@echo "=== $(BUILD)/demo/tiru.db"
	@cat $(BUILD)/demo/tiru.db

diagrams: all
	cd examples && $(abspath $(BUILD))/varno-check -x tiru --dot 2 > $(abspath $(BUILD))/rule-k-to-g.dot
	dot -Tsvg $(BUILD)/rule-k-to-g.dot -o examples/rule-k-to-g.svg

bench: configure
	cmake --build $(BUILD) -j $(JOBS) --target varno check_language varno_floor
	python3 bench/whole_program/run.py --build $(BUILD) $(BENCH_FLAGS)
	python3 bench/peers/check_conversion.py --build $(BUILD)
	python3 bench/peers/run.py --build $(BUILD) $(PEER_FLAGS)

# New inputs go to $(FUZZ_BUILD)/corpus/<target>, findings to $(FUZZ_BUILD)/;
# the seeds in fuzz/corpus/<target> are only read. FUZZ_FLAGS go to every
# target: a fixed -seed and -runs make a run repeat itself exactly.
fuzz:
	cmake -S . -B $(FUZZ_BUILD) -DCMAKE_CXX_COMPILER=clang++ -DVARNO_FUZZ=ON \
	  -DVARNO_TESTS=OFF -DVARNO_BENCH=OFF
	cmake --build $(FUZZ_BUILD) -j $(JOBS)
	set -e; for t in $(FUZZ_TARGETS); do \
	  echo "=== fuzz $$t ($(FUZZ_SECONDS) s)"; \
	  mkdir -p $(FUZZ_BUILD)/corpus/$$t $(FUZZ_BUILD)/tmp; \
	  TMPDIR=$(abspath $(FUZZ_BUILD))/tmp $(FUZZ_BUILD)/fuzz_$$t -max_total_time=$(FUZZ_SECONDS) -timeout=10 -rss_limit_mb=2048 $(FUZZ_FLAGS) \
	    -print_final_stats=1 -artifact_prefix=$(abspath $(FUZZ_BUILD))/$$t- \
	    $(FUZZ_BUILD)/corpus/$$t fuzz/corpus/$$t; \
	done

clean:
	rm -rf build build-sanitize $(FUZZ_BUILD)
