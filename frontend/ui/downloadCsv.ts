/**
 * Hands CSV text to the browser as a file download. The desktop shell takes
 * the same download and asks where to save it: it accepts only a file the
 * page made itself (a blob: address) under a plain name ending in ".csv".
 */
export function downloadCsv(text: string, fileName: string): void {
  const url = URL.createObjectURL(new Blob([text], { type: "text/csv;charset=utf-8" }));
  const link = document.createElement("a");
  link.href = url;
  link.download = fileName;
  link.rel = "noopener";
  document.body.append(link);
  link.click();
  link.remove();
  // The download has taken its copy once the click has been handled.
  setTimeout(() => URL.revokeObjectURL(url), 0);
}
