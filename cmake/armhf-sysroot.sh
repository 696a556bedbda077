#!/usr/bin/env bash
# Prepares the armhf sysroot of the ARM build: usage: cmake/armhf-sysroot.sh FOLDER
#
# The host keeps its own amd64 packages: the armhf ones are fetched with a private apt state (its
# own architecture, lists and cache under FOLDER/apt) and unpacked into FOLDER/root, never
# installed. The root is made again only when the list below changes.
set -euo pipefail

# What the ARM build compiles and links against (clang's OpenMP runtime among them), and Mesa's
# drivers for the preview tests. The Halide runtime header and the JDK's headers come from the host.
packages=(
  libc6-dev libstdc++-12-dev libomp-14-dev
  libeigen3-dev libexempi-dev libgif-dev libjpeg62-turbo-dev libmarisa-dev libpng-dev
  libopencv-core-dev libopencv-imgcodecs-dev libopencv-imgproc-dev libopencv-objdetect-dev
  libopencv-video-dev libprotobuf-dev libre2-dev libspeex-dev nlohmann-json3-dev zlib1g-dev
  libegl-dev libgles-dev libgl1-mesa-dri libegl-mesa0
  libgmock-dev libgtest-dev
)

# Raised whenever what is done to the unpacked packages changes, so that older roots are made again.
readonly layout=2

folder=$(realpath -m "$1")
root=$folder/root
stamp=$root/.packages
[[ -f $stamp && $(<"$stamp") == "$layout ${packages[*]}" ]] && exit 0

apt_dir=$folder/apt
mkdir -p "$apt_dir"/lists/partial "$apt_dir"/archives/partial
touch "$apt_dir/status"
apt=(-o APT::Architecture=armhf -o APT::Architectures=armhf -o Dir::State="$apt_dir"
  -o Dir::State::Lists="$apt_dir/lists" -o Dir::State::status="$apt_dir/status"
  -o Dir::Cache="$apt_dir" -o Dir::Cache::archives="$apt_dir/archives"
  -o APT::Sandbox::User=root -o Debug::NoLocking=1)

echo "Fetching the armhf packages of the sysroot into $folder"
apt-get "${apt[@]}" update -qq
# With an empty status, the simulated install lists the whole closure of the packages.
mapfile -t closure < <(apt-get "${apt[@]}" install -s --no-install-recommends "${packages[@]}" |
  sed -n 's/^Inst \([^ ]*\) (\([^ ]*\) .*/\1:armhf=\2/p')
debs=$folder/debs
rm -rf "$debs"
mkdir -p "$debs"
(cd "$debs" && apt-get "${apt[@]}" download -qq "${closure[@]}")

rm -rf "$root"
mkdir -p "$root"
for deb in "$debs"/*.deb; do
  dpkg-deb -x "$deb" "$root"
done

# Absolute links would point into the host; each becomes a link relative to where it stands.
while IFS= read -r -d '' link; do
  target=$(readlink "$link")
  [[ $target == /* ]] || continue
  ln -sfn "$(realpath -m --relative-to="$(dirname "$link")" "$root$target")" "$link"
done < <(find "$root" -type l -print0)

# BLAS and LAPACK take their usual names through alternatives, which only an installation sets up.
libraries=$root/usr/lib/arm-linux-gnueabihf
for library in "$libraries"/blas/libblas.so.3 "$libraries"/lapack/liblapack.so.3; do
  ln -sfn "${library#"$libraries"/}" "$libraries/$(basename "$library")"
done

# The emulated loader reads its cache and its preload list from the sysroot where they are there,
# and from the host where not. Both stay empty: the host's would send it to the host's libraries.
: >"$root/etc/ld.so.cache"
: >"$root/etc/ld.so.preload"

echo "$layout ${packages[*]}" >"$stamp"
echo "The sysroot holds ${#closure[@]} packages, $(du -sh "$root" | cut -f1)"
