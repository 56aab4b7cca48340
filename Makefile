# Developer targets; they assume what scripts/install-deps installed.
.PHONY: build bench test test-asan fuzz windows art

build:
	cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
	cmake --build build -j$$(nproc)

test:
	./test

# The frames' art table in web/engine/core.js written again from its sources, art/*.svg
# (the program's icons aside); the build checks that the two agree.
art: build
	build/art_splice web/engine/core.js web/engine/core.js $$(ls art/*.svg | grep -v -e /logo.svg -e /emblem.svg)

# The unit and API suites built with AddressSanitizer and UndefinedBehaviorSanitizer, in
# build-asan/; any finding fails the run.
test-asan:
	scripts/test-asan

# Every libFuzzer target of tests/fuzz for FUZZ_SECONDS (60) each, from its seed corpus.
fuzz:
	scripts/fuzz

# The Windows program and its installer, cross-built with mingw-w64:
# build-windows/velitrum.exe and build-windows/Velitrum-Setup-1.0.0.exe.
windows:
	cmake -S . -B build-windows -DCMAKE_BUILD_TYPE=Release \
	  -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake >/dev/null
	cmake --build build-windows -j$$(nproc) --target velitrum installer

# Every executable file in bench/ is one benchmark; each prints its figure beside its reference.
bench: build
	@for b in bench/*; do [ -x "$$b" ] && [ -f "$$b" ] && { echo "== $$b"; "$$b" || exit 1; }; done; true
