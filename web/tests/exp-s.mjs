import {chromium} from 'playwright-core';
import fs from 'node:fs';
const browser = await chromium.launch({executablePath: '/usr/bin/chromium', args: ['--no-sandbox']});
const five = ['english-4KiB-frbm.nlt', 'cut-stream.nlt', 'largest.frb', 'too-large.bin', 'tiles-4KiB.bin'].map(n => '/tmp/inp30/' + n);
const many = fs.readdirSync('/tmp/exp30/many').sort().slice(0, 300).map(n => '/tmp/exp30/many/' + n);
for (const width of [1280, 375]) for (const [label, files] of [['5', five], ['300', many]]) {
  const context = await browser.newContext({viewport: {width, height: 900}});
  const page = await context.newPage();
  await page.goto('file:///work/wt/30/build-web/torvik-web-1.2.0.html');
  if (label === '5' && width === 1280) await page.screenshot({path: `/tmp/shots30/empty-${width}.png`});
  await page.locator('#choose').setInputFiles(files);
  await page.locator('#progress').filter({hasText: /^Done:/}).waitFor({timeout: 120000});
  if (label === '5') {
    await page.locator('.result').nth(1).locator('summary').click();
    await page.locator('.result').nth(4).getByLabel(/^Smallest/).check();
    await page.locator('.result').nth(3).getByLabel(/^ID/).fill('7x');
    await page.waitForTimeout(800);
    await page.screenshot({path: `/tmp/shots30/five-${width}.png`, fullPage: true});
  } else {
    await page.waitForTimeout(500);
    await page.screenshot({path: `/tmp/shots30/many-${width}.png`});
  }
  await context.close();
}
await browser.close();
