# Each command of the README is one target here.
#   make              build the program (build/varno)
#   make test         configure, build and run every test
#   make test SANITIZE=1
#                     the same under AddressSanitizer and UndefinedBehaviorSanitizer
#                     (in build-sanitize/)

JOBS ?= $(shell nproc 2>/dev/null || echo 2)
ifeq ($(SANITIZE),1)
BUILD ?= build-sanitize
CMAKE_FLAGS += -DVARNO_SANITIZE=ON
else
BUILD ?= build
endif

.PHONY: all configure test clean

all: configure
	cmake --build $(BUILD) -j $(JOBS) --target varno

configure:
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS)

test: configure
	cmake --build $(BUILD) -j $(JOBS)
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

clean:
	rm -rf build build-sanitize
