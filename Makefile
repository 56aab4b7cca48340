# Developer targets; they assume what scripts/install-deps installed.
.PHONY: build bench test

build:
	cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
	cmake --build build -j$$(nproc)

test:
	./test

# Every executable file in bench/ is one benchmark; each prints its figure beside its reference.
bench: build
	@for b in bench/*; do [ -x "$$b" ] && [ -f "$$b" ] && { echo "== $$b"; "$$b" || exit 1; }; done; true
