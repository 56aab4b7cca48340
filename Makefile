# Developer targets; they assume what scripts/install-deps installed.
.PHONY: build bench test test-asan fuzz

build:
	cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
	cmake --build build -j$$(nproc)

test:
	./test

# The unit and API suites built with AddressSanitizer and UndefinedBehaviorSanitizer, in
# build-asan/; any finding fails the run.
test-asan:
	scripts/test-asan

# Every libFuzzer target of tests/fuzz for FUZZ_SECONDS (60) each, from its seed corpus.
fuzz:
	scripts/fuzz

# Every executable file in bench/ is one benchmark; each prints its figure beside its reference.
bench: build
	@for b in bench/*; do [ -x "$$b" ] && [ -f "$$b" ] && { echo "== $$b"; "$$b" || exit 1; }; done; true
