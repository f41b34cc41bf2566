// The server, as this page uses it. Every failure is an Error whose message can be shown.

// The desktop puts the API key into the page's address.
const token = new URLSearchParams(location.search).get("token");

// A header carries bytes, and the server compares those of UTF-8.
const credentials = token ? { Authorization: String.fromCharCode(...new TextEncoder().encode(`Bearer ${token}`)) } : {};

async function call(url, { headers, ...options } = {}) {
  const response = await fetch(url, { ...options, headers: { ...credentials, ...headers } }).catch(() => {
    throw new Error("The server does not answer. Is Horalog running?");
  });
  if (response.ok) return response;
  if (response.status === 401) {
    throw new Error("The server refused: it asks for its API key. Open this page from Horalog's tray menu, " +
                    "or add ?token= and the key to the address.");
  }
  const { message } = await response.json().catch(() => ({ message: response.statusText }));
  throw new Error(`The server refused: ${message}`);
}

export async function getInfo() {
  return (await call("/api/0/info")).json();
}

export async function getBuckets() {
  return Object.values(await (await call("/api/0/buckets/")).json());
}

export async function query(lines, start, end) {
  const body = JSON.stringify({ timeperiods: [`${start.toISOString()}/${end.toISOString()}`], query: lines });
  const response = await call("/api/0/query/", { method: "POST", headers: { "Content-Type": "application/json" }, body });
  return (await response.json())[0];
}

export function offerDownload(link, bucketId, route, fileName, onError) {
  link.href = `/api/0/buckets/${encodeURIComponent(bucketId)}/${route}`;
  if (!token) return;
  // A link cannot send the key, so the file goes through memory.
  link.addEventListener("click", (event) => {
    event.preventDefault();
    call(link.href).then((response) => response.blob()).then((file) => save(file, fileName)).catch(onError);
  });
}

function save(file, name) {
  const href = URL.createObjectURL(file);
  Object.assign(document.createElement("a"), { href, download: name }).click();
  setTimeout(() => URL.revokeObjectURL(href), 60_000);
}
