// `window.__hlInvoke(command, arguments)`: a promise of the command's result, rejected with the error's text.
// It runs behind Qt's channel script, in one scope with it, before any script of the page.
const host = new Promise((resolve) => {
  new QWebChannel(qt.webChannelTransport, (channel) => resolve(channel.objects.host));
});

window.__hlInvoke = async (command, args = {}) => {
  const answer = await (await host).invoke(String(command), JSON.stringify(args));
  if ("error" in answer) throw answer.error;
  return JSON.parse(answer.result);
};
