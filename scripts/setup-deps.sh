#!/usr/bin/env bash
# Installs every Debian package that building, running and testing Lumiscope needs.
# Non-interactive and idempotent: when everything is present it only checks and returns.
set -euo pipefail

PACKAGES=(
  # toolchain
  build-essential cmake ninja-build ccache pkg-config git
  # the linker of the test and benchmark programs (cmake/LumiBuild.cmake)
  lld
  # tests and benchmarks
  googletest libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth xdotool openbox x11-utils
  # the suite run beside a full CPU load (scripts/stress-test.sh)
  stress-ng
  # the stacks of a test program that hangs (tests/support/run-with-stacks.sh)
  gdb
  dbus python3-dbusmock
  # the member account's secret store: QtKeychain's Secret Service back end (libsecret), and
  # GNOME Keyring, which its test starts on a private session bus
  libsecret-1-0 gnome-keyring
  # network services: unzip (archive extraction), python3 (the tests' HTTP server), curl
  # (download benchmark), iproute2 and util-linux (private network namespaces of the tests)
  unzip python3 curl iproute2 util-linux
  # the servers the stream tests publish to: nginx with the RTMP module, srt-live-transmit
  nginx-light libnginx-mod-rtmp srt-tools
  # the WebRTC signalling broker of the tests (mosquitto, mosquitto_passwd) and their TLS certificates
  mosquitto openssl
  # the browser callee of the WebRTC test (headless)
  chromium
  # a private PulseAudio server for the audio tests (pulseaudio-utils: pactl)
  pulseaudio pulseaudio-utils
  mesa-utils libgl1-mesa-dri libegl-mesa0 libyuv-dev hyperfine ffmpeg
  # in-process peers of the muxer benchmark (libavformat)
  libavformat-dev libavcodec-dev libavutil-dev linux-perf
  # fuzz targets (libFuzzer)
  clang libclang-rt-14-dev
  # Qt 5
  qtbase5-dev qtbase5-dev-tools qttools5-dev qttools5-dev-tools libqt5svg5-dev
  libqt5websockets5-dev libqt5x11extras5-dev qtkeychain-qt5-dev libquazip1-qt5-dev
  # GStreamer
  libgstreamer1.0-dev libgstreamer-plugins-base1.0-dev libgstreamer-plugins-bad1.0-dev
  libges-1.0-dev ges1.0-tools libgstrtspserver-1.0-dev gstreamer1.0-tools gstreamer1.0-plugins-base-apps gstreamer1.0-plugins-base
  gstreamer1.0-plugins-good gstreamer1.0-plugins-bad gstreamer1.0-plugins-ugly
  gstreamer1.0-libav gstreamer1.0-gl gstreamer1.0-x gstreamer1.0-nice gstreamer1.0-pulseaudio
  libjson-glib-dev libpaho-mqtt-dev
  # devices and desktop
  libusb-1.0-0-dev libuvc-dev libhidapi-dev libudev-dev libv4l-dev v4l-utils libpulse-dev
  libx11-dev libxext-dev libxtst-dev libxrandr-dev libxcb1-dev libxcb-xtest0-dev
  # X clients the capture tests start (xrandr adds and removes monitors)
  x11-apps x11-xserver-utils
  libxcb-randr0-dev libxcb-shm0-dev libxcb-keysyms1-dev libxcb-xkb-dev libdbus-1-dev
  # the screen capture kit converts only what changed on the screen (X Damage, XFixes regions)
  libxcb-damage0-dev libxcb-xfixes0-dev
  # vision
  libopencv-dev libdlib-dev libdlib-data libssl-dev libassimp-dev libpng-dev libstb-dev
  libglm-dev apngasm apngdis zlib1g-dev
  # the background removal element's model reader (a FlatBuffers reader generated with flatc);
  # npm fetches its segmentation models (scripts/fetch-models.sh)
  flatbuffers-compiler libflatbuffers-dev npm
  # a portrait photograph for the face landmark tests (scikit-image's "astronaut")
  python3-skimage
  # photographs with faces for the face analysis library's tests (messi5.jpg)
  opencv-doc
  # audio
  libjansson-dev libsoundtouch-dev libspeexdsp-dev libfftw3-dev sox espeak-ng
  # fonts of the program (Noto Sans; Liberation Sans stands in for Arial); the scripts Noto Sans
  # lacks come from fontconfig's fallback: Thai from fonts-noto-core, Chinese, Japanese and Korean
  # from Noto Sans CJK
  fonts-noto-core fonts-liberation2 fonts-noto-cjk
  # logging
  libspdlog-dev libfmt-dev
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

# Node's own packages carry npm inside nodejs, which Debian's npm package would conflict with.
if command -v npm >/dev/null; then
  for i in "${!missing[@]}"; do
    if [ "${missing[$i]}" = npm ]; then unset 'missing[i]'; fi
  done
  missing=("${missing[@]}")
fi

if [ ${#missing[@]} -eq 0 ]; then
  echo "setup-deps: all ${#PACKAGES[@]} packages present"
  bash "$(dirname "$0")/fetch-models.sh"
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "setup-deps: installing ${#missing[@]} packages: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
echo "setup-deps: done"
bash "$(dirname "$0")/fetch-models.sh"
