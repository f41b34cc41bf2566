// Where one day's time went, and the buckets. What watchers recorded enters the page as text only.
import { getBuckets, getInfo, offerDownload, query } from "./api.js";

const element = (id) => document.getElementById(id);
const fromTemplate = (id) => element(id).content.firstElementChild.cloneNode(true);
const pad = (number, width = 2) => String(number).padStart(width, "0");

// Days are local ones, written as the date field has them.
const dayText = (date) => `${pad(date.getFullYear(), 4)}-${pad(date.getMonth() + 1)}-${pad(date.getDate())}`;

function startOfDay(text, daysLater = 0) {
  const date = new Date(`${text}T00:00`);
  date.setDate(date.getDate() + daysLater);
  date.setHours(0);
  return date;
}

function durationText(seconds) {
  if (seconds < 60) return `${Math.floor(seconds)} s`;
  const minutes = Math.floor(seconds / 60);
  return minutes < 60 ? `${minutes} min` : `${Math.floor(minutes / 60)} h ${pad(minutes % 60)} min`;
}

// Time by application over all devices, without the time away where a device records that.
function summaryProgram(allBuckets) {
  // No string of the query language can safely end in a backslash.
  const buckets = allBuckets.filter((bucket) => !bucket.id.endsWith("\\"));
  const read = (bucket) => `flood(query_bucket("${bucket.id.replaceAll('"', '\\"')}"))`;
  const lines = buckets.filter((bucket) => bucket.type === "currentwindow").map((windows) => {
    const presence = buckets.find((bucket) => bucket.type === "afkstatus" && bucket.hostname === windows.hostname);
    const events = presence
      ? `filter_period_intersect(${read(windows)}, filter_keyvals(${read(presence)}, "status", ["not-afk"]))`
      : read(windows);
    return `events = concat(events, ${events});`;
  });
  return ["events = [];", ...lines, 'RETURN = sort_by_duration(merge_events_by_keys(events, ["app"]));'];
}

function applicationRow(event, longest) {
  const row = fromTemplate("application");
  const name = row.querySelector(".name");
  name.textContent = name.title = event.data.app || "Unknown";
  row.querySelector(".bar").style.width = `${longest > 0 ? (100 * event.duration) / longest : 0}%`;
  row.querySelector(".time").textContent = durationText(event.duration);
  return row;
}

function bucketRow(bucket) {
  const row = fromTemplate("bucket");
  const end = bucket.metadata?.end;
  const latest = end ? `until ${new Date(end).toLocaleString([], { dateStyle: "medium", timeStyle: "short" })}` : "empty";
  row.querySelector(".name").textContent = bucket.id;
  row.querySelector(".detail").textContent = [bucket.type, bucket.hostname, latest].filter(Boolean).join(" · ");
  offerDownload(row.querySelector(".json"), bucket.id, "export", `hl-bucket-export_${bucket.id}.json`, showProblem);
  offerDownload(row.querySelector(".csv"), bucket.id, "export/csv", `hl-events-export-${bucket.id}.csv`, showProblem);
  return row;
}

function emptyDayNote(buckets) {
  if (buckets.length === 0) return "No watcher has reported yet. Start one, and your day will appear here.";
  if (!buckets.some((bucket) => bucket.type === "currentwindow")) return "No window watcher has reported yet.";
  return "Nothing was recorded on this day.";
}

function showDay(start, applications, buckets) {
  const total = applications.reduce((sum, event) => sum + event.duration, 0);
  element("day-name").textContent = start.toLocaleDateString([], { dateStyle: "full" });
  element("total").textContent = total > 0 ? durationText(total) : "0 min";
  element("applications").replaceChildren(...applications.map((event) => applicationRow(event, applications[0].duration)));
  element("day-note").textContent = emptyDayNote(buckets);
  element("day-note").hidden = applications.length > 0;
  element("day").hidden = false;
}

function showBuckets(buckets) {
  element("buckets").replaceChildren(...buckets.map(bucketRow));
  element("sources").hidden = buckets.length === 0;
}

function showProblem(error) {
  element("problem").textContent = error?.message ?? "";
  element("problem").hidden = !error;
}

let latestRefresh = 0;

async function refresh() {
  const day = element("date").value;
  if (!day) return;
  // Answers may overtake each other; only those to the latest refresh are shown.
  const ticket = ++latestRefresh;
  const isLatest = () => ticket === latestRefresh;
  document.querySelector("main").setAttribute("aria-busy", "true");
  try {
    const [info, buckets] = await Promise.all([getInfo(), getBuckets()]);
    if (!isLatest()) return;
    element("server").textContent = `${info.hostname} · ${info.version}`;
    showBuckets(buckets);
    const applications = await query(summaryProgram(buckets), startOfDay(day), startOfDay(day, 1));
    if (!isLatest()) return;
    showDay(startOfDay(day), applications, buckets);
    showProblem(null);
  } catch (error) {
    if (isLatest()) showProblem(error);
  } finally {
    if (isLatest()) document.querySelector("main").setAttribute("aria-busy", "false");
  }
}

function moveDay(days) {
  element("date").value = dayText(startOfDay(element("date").value || dayText(new Date()), days));
  refresh();
}

element("earlier").addEventListener("click", () => moveDay(-1));
element("later").addEventListener("click", () => moveDay(1));
element("date").addEventListener("change", refresh);
// The desktop only hides its window, which may come back hours later.
document.addEventListener("visibilitychange", () => document.hidden || refresh());
moveDay(0);
