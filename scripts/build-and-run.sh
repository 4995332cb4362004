#!/usr/bin/env bash
# Installs what is needed, builds the VST3 plug-in and the standalone program, installs the
# plug-in into ~/.vst3 and starts the standalone program (which needs a desktop session).
set -euo pipefail
cd "$(dirname "$0")/.."

juce_dir=$(bash scripts/setup.sh | tail -n 1)
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DVELKOR_JUCE_DIR="$juce_dir"
cmake --build build --parallel "$(nproc)" --target VelkorDemo_VST3 VelkorDemo_Standalone

mkdir -p "$HOME/.vst3"
rm -rf "$HOME/.vst3/VELKOR-DEMO.vst3"
cp -R build/VelkorDemo_artefacts/Release/VST3/VELKOR-DEMO.vst3 "$HOME/.vst3/"
echo "Installed $HOME/.vst3/VELKOR-DEMO.vst3"

exec build/VelkorDemo_artefacts/Release/Standalone/VELKOR-DEMO
