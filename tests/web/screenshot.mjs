// The picture in the README: the page with euclid.txt on the Parse pane.
//   node tests/web/screenshot.mjs SITE_DIR OUT.png
import { resolve } from "node:path";
import { pathToFileURL } from "node:url";
import { launch } from "./browser.mjs";

const [site, out] = process.argv.slice(2);
const browser = await launch();
try {
  const page = await browser.context.newPage();
  await page.setViewportSize({ width: 1366, height: 860 });
  await page.goto(pathToFileURL(resolve(site, "index.html")).href);
  await page.waitForFunction(() => document.body.dataset.ready === "true");
  await page.selectOption("#examples", "euclid.txt");
  await page.click("#run");
  await page.waitForFunction(() => document.body.dataset.state === "done");
  await page.click("#tab-parse");
  await page.focus("#stepper");
  for (let i = 0; i < 14; ++i) await page.keyboard.press("ArrowRight");
  await page.screenshot({ path: out });
} finally {
  await browser.close();
}
