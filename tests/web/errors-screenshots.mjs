// The pictures of the Errors pane in the guides: a Cyrillic letter in a
// declaration and a missing ";", in each language of the page.
//   node tests/web/errors-screenshots.mjs SITE_DIR OUT_DIR
// writes OUT_DIR/errors-cyrillic.ru.png, errors-semicolon.ru.png and the
// same .en.png.
import { join, resolve } from "node:path";
import { pathToFileURL } from "node:url";
import { launch } from "./browser.mjs";

const [site, out] = process.argv.slice(2);
if (!site || !out) {
  console.error("usage: errors-screenshots.mjs SITE_DIR OUT_DIR");
  process.exit(2);
}
const programs = {
  cyrillic: "void main {\n    new а;\n    print [1x^0];\n}\n",
  semicolon: "void main {\n    new a; new b\n    a = [1x^0];\n    print a;\n}\n",
};
const browser = await launch();
try {
  const page = await browser.context.newPage();
  await page.setViewportSize({ width: 1366, height: 860 });
  await page.goto(pathToFileURL(resolve(site, "index.html")).href);
  await page.waitForFunction(() => document.body.dataset.ready === "true");
  for (const lang of ["ru", "en"]) {
    await page.click(`[data-lang="${lang}"]`);
    for (const [name, program] of Object.entries(programs)) {
      await page.fill("#editor", program);
      await page.fill("#input", "");
      await page.evaluate(() => {
        document.body.dataset.state = "";
      });
      await page.click("#run");
      await page.waitForFunction(() => ["done", "failed", "stopped"].includes(document.body.dataset.state));
      await page.click("#tab-errors");
      await page.mouse.move(0, 0);
      await page.screenshot({ path: join(out, `errors-${name}.${lang}.png`) });
    }
  }
} finally {
  await browser.close();
}
