// How the page's own thread fares while a batch of files is converted: the
// longest task that held it (as Chromium's long-task timing reports every
// task of 50 ms or more), and the longest time that the progress line
// stood still, from the moment the files were chosen until it said the
// batch was done. The CPU can be slowed by Chromium's throttling through
// the DevTools protocol, as on a slow school computer.
//
// The task in which the browser hands the chosen files to the page (as
// DevTools sets them, 1.5 s for 2,000 files at a sixth of the speed, and
// as long on a page whose handler does nothing) is the browser's own: it
// counts only from the moment that the page's handler begins, and its
// whole length is reported apart.
//
// Used by the page's tests, with a wide margin, and by measure.mjs, which
// reports the figures.

/// Chooses `files` on `page` (already open, nothing on its list) with the
/// CPU slowed `slowdown` times, and waits for the batch to be done, at
/// most `timeout` ms. Gives {longestTaskMs, tasksOver100Ms, longestStillMs,
/// progressChanges, totalMs, choosingTaskMs}.
export async function measureBatch(page, context, files, {slowdown = 1, timeout = 600000} = {}) {
    await page.evaluate(() => {
        const seen = {tasks: [], changes: [], chosen: null, done: null};
        window.torvikMeasured = seen;
        new PerformanceObserver((list) => {
            for (const task of list.getEntries()) {
                seen.tasks.push({start: task.startTime, duration: task.duration});
            }
        }).observe({type: 'longtask', buffered: false});
        const line = document.getElementById('progress');
        new MutationObserver(() => {
            const now = performance.now();
            seen.changes.push(now);
            if (seen.done === null && line.textContent.startsWith('Done:')) {
                seen.done = now;
            }
        }).observe(line, {childList: true, characterData: true, subtree: true});
        // Before the page's own handler: the moment the files are chosen.
        document.getElementById('choose').addEventListener('change', () => {
            seen.chosen = performance.now();
        }, {capture: true});
    });
    const session = await context.newCDPSession(page);
    await session.send('Emulation.setCPUThrottlingRate', {rate: slowdown});
    try {
        await page.locator('#choose').setInputFiles(files);
        await page.waitForFunction(() => window.torvikMeasured.done !== null, null, {timeout, polling: 250});
        // The long-task timings of the last tasks come a moment later.
        await page.waitForTimeout(200);
    } finally {
        await session.send('Emulation.setCPUThrottlingRate', {rate: 1});
        await session.detach();
    }
    const seen = await page.evaluate(() => window.torvikMeasured);
    const choosing = seen.tasks.find((task) => task.start <= seen.chosen && task.start + task.duration >= seen.chosen);
    // The page's share of each task: all of those that began once the
    // files were chosen, and the rest of the one in which they were.
    const during = seen.tasks.filter((task) => task.start > seen.chosen && task.start <= seen.done);
    if (choosing) {
        during.push({start: seen.chosen, duration: choosing.start + choosing.duration - seen.chosen});
    }
    const moments = [seen.chosen, ...seen.changes.filter((at) => at >= seen.chosen && at <= seen.done)];
    let longestStillMs = 0;
    for (let index = 1; index < moments.length; index++) {
        longestStillMs = Math.max(longestStillMs, moments[index] - moments[index - 1]);
    }
    return {
        longestTaskMs: Math.round(Math.max(0, ...during.map((task) => task.duration))),
        tasksOver100Ms: during.filter((task) => task.duration > 100).length,
        longestStillMs: Math.round(longestStillMs),
        progressChanges: moments.length - 1,
        totalMs: Math.round(seen.done - seen.chosen),
        choosingTaskMs: choosing ? Math.round(choosing.duration) : 0,
    };
}
