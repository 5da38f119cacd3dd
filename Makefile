# The commands of the README. Builds go through the CMake presets; the
# Windows build is cross-compiled and its suites run under Wine.
JOBS ?= 2
export MUXBRISK_JOBS := $(JOBS)
# ccache keys objects by paths relative to the checkout, so that a clone in
# another folder (CI, a second work tree) reuses what this one compiled.
export CCACHE_BASEDIR := $(CURDIR)
export CCACHE_NOHASHDIR := 1
SETUP := tools/setup
WIN_SYSROOT := build/win-sysroot

.PHONY: all deps build sanitized host-tools windows win-sysroot win-ffmpeg fuzz-build fuzz test run dist clean

all: build

deps:
	bash $(SETUP)/install-deps.sh

build:
	cmake --preset linux
	cmake --build --preset linux -j $(JOBS)

# The suites that need no window under AddressSanitizer and UBSan, and the
# download engine's suites under ThreadSanitizer (cmake/MuxbriskSanitizers.cmake).
sanitized:
	cmake --preset linux-asan
	cmake --build --preset linux-asan --target sanitized_suites -j $(JOBS)
	cmake --preset linux-tsan
	cmake --build --preset linux-tsan --target sanitized_suites -j $(JOBS)

win-sysroot:
	bash $(SETUP)/win-sysroot.sh $(WIN_SYSROOT)

# The real Windows ffmpeg.exe and ffprobe.exe that the Windows suites run.
win-ffmpeg:
	bash $(SETUP)/win-ffmpeg.sh build/win-ffmpeg

# The Windows build runs the layout compiler of the Linux build.
host-tools:
	cmake --preset linux
	cmake --build --preset linux --target layoutc

windows: win-sysroot win-ffmpeg host-tools
	cmake --preset windows
	cmake --build --preset windows -j $(JOBS)

# The fuzz targets: a clang build of their own. `make fuzz` runs each for
# FUZZ_SECONDS; `make test` runs each for a few seconds.
FUZZ_SECONDS ?= 300
fuzz-build:
	CC=clang CXX=clang++ cmake -S tests/fuzz -B build/fuzz -G Ninja
	cmake --build build/fuzz -j $(JOBS)

fuzz: fuzz-build
	bash $(SETUP)/run-fuzz.sh build/fuzz $(FUZZ_SECONDS)

# Both builds are tried and the suites of each build that succeeded are run,
# so that one platform's breakage does not hide the other's results.
test: deps
	@suites=; failed=; \
	if $(MAKE) build; then suites=linux=build/linux; else failed=linux; fi; \
	if $(MAKE) sanitized; then suites="$$suites asan=build/linux-asan tsan=build/linux-tsan"; else failed="$$failed sanitized"; fi; \
	if $(MAKE) windows; then suites="$$suites windows=build/win"; else failed="$$failed windows"; fi; \
	if $(MAKE) dist; then suites="$$suites dist=build/win"; else failed="$$failed dist"; fi; \
	if $(MAKE) fuzz-build; then suites="$$suites fuzz=build/fuzz"; else failed="$$failed fuzz"; fi; \
	MUXBRISK_FAILED_BUILDS="$$failed" bash $(SETUP)/run-suites.sh $$suites

# The program keeps data.ini beside itself, in build/linux/app/.
run: deps build
	./build/linux/app/muxbrisk

# Release builds of both programs and the packages in dist/: the Windows zip
# and the Debian package.
dist: deps
	bash packaging/make-dist.sh

clean:
	rm -rf build dist
