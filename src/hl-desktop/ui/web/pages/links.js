// Keeps the dashboard's own links in its window and hands all others to the system.
(() => {
  const staysInWindow = (link) => {
    switch (link.protocol) {
      // The parsed host decides: "http://localhost.evil.example" only begins like ours.
      case "http:":
      case "https:": return link.hostname === "localhost" || link.hostname === "127.0.0.1";
      case "blob:": return link.hasAttribute("download");
      case "about:":
      case "javascript:": return true;
      default: return !link.href;
    }
  };

  // In the capture phase, so that no handler of the page can hide a click.
  document.addEventListener("click", (event) => {
    const link = event.composedPath().find((node) => node.tagName === "A");
    if (!link || staysInWindow(link)) return;
    event.preventDefault();
    event.stopPropagation();
    window.__hlInvoke("open_external", { url: link.href }).catch(console.warn);
  }, true);
})();
