// The picture of the Run pane in the README: euclid.txt at the step that
// takes the remainder a % b for the first time.
//   node tests/web/run-screenshot.mjs SITE_DIR OUT.png
import { resolve } from "node:path";
import { pathToFileURL } from "node:url";
import { launch } from "./browser.mjs";

const [site, out] = process.argv.slice(2);
const browser = await launch();
try {
  const page = await browser.context.newPage();
  await page.setViewportSize({ width: 1366, height: 900 });
  await page.goto(pathToFileURL(resolve(site, "index.html")).href);
  await page.waitForFunction(() => document.body.dataset.ready === "true");
  await page.selectOption("#examples", "euclid.txt");
  await page.click("#run");
  await page.waitForFunction(() => document.body.dataset.state === "done");
  await page.click("#tab-run");
  await page.waitForFunction(() => /^0 \/ \d+$/.test(document.getElementById("run-step").textContent));
  await page.focus("#run-stepper");
  for (let i = 0; i < 22; ++i) await page.keyboard.press("ArrowRight");
  await page.waitForFunction(() => document.getElementById("run-step").textContent.startsWith("22 /"));
  await page.screenshot({ path: out });
} finally {
  await browser.close();
}
