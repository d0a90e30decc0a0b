// The picture in the README and docs/tree.md: euclid.txt's derivation tree
// on the Tree pane, grown to step STEP (default 60).
//   node tests/web/tree-screenshot.mjs SITE_DIR OUT.png [STEP] [PANE]
import { resolve } from "node:path";
import { pathToFileURL } from "node:url";
import { launch } from "./browser.mjs";

const [site, out, at = "60", pane = "tree"] = process.argv.slice(2);
const browser = await launch();
try {
  const page = await browser.context.newPage();
  page.on("pageerror", (e) => console.error("page error: " + e.message));
  await page.setViewportSize({ width: 1366, height: 860 });
  await page.goto(pathToFileURL(resolve(site, "index.html")).href);
  await page.waitForFunction(() => document.body.dataset.ready === "true");
  await page.selectOption("#examples", "euclid.txt");
  await page.click("#run");
  await page.waitForFunction(() => document.body.dataset.state === "done");
  await page.click("#tab-" + pane);
  await page.focus(pane === "parse" ? "#stepper" : "#" + pane + "-tools");
  for (let i = 1; i < Number(at); ++i) await page.keyboard.press("ArrowRight");
  await page.evaluate(() => document.activeElement.blur());
  await page.screenshot({ path: out });
} finally {
  await browser.close();
}
