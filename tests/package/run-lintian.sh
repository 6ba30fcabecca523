#!/usr/bin/env bash
# Runs lintian, Debian's package checker, over the package: any error, or a
# warning the package does not answer with a justified override, fails.
#
# Usage: run-lintian.sh WORK_FOLDER VERSION
set -euo pipefail

deb="$1/tovi-ltc-generator_$2_$(dpkg --print-architecture).deb"

# --show-overrides lists the accepted warnings too, each with its reason.
lintian --fail-on error,warning --show-overrides --display-info "$deb"
echo "lintian: no errors or warnings left unanswered"
