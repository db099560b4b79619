#!/bin/sh
# The browser version's tests: the node build of the headless host against the
# native one, the page's web server, then the page in a real browser (tests/web).
# Usage: scripts/test-web.sh NATIVE-BUILD WEB-BUILD
set -e
native=$1
web=$2
echo "web: node build against the native one"
bash tests/web/node_headless.sh "$native/game/kestrion" "$web/node/kestrion.js" "$native/game"

# The browser's driver, exactly as package-lock.json names it; installed again
# only when the lock file changed.
if [ ! -f node_modules/.package-lock.json ] || [ package-lock.json -nt node_modules/.package-lock.json ]; then
    npm ci --no-audit --no-fund
fi
echo "web: the page's server"
python3 tests/web/serve_test.py "$native/web"
echo "web: the page in chromium"
node tests/web/page_test.js "$native/web" "${WEB_SCREENSHOT:-}"
echo "web: the page with a game pad"
node tests/web/pad_test.js "$native/web"
echo "web: the page's settings"
node tests/web/settings_test.js "$native/web"
echo "web: the page on a phone"
node tests/web/phone_test.js "$native/web" "${WEB_PHONE_SHOTS:-}"
