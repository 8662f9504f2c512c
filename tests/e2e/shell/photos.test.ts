import { expect, test } from "@playwright/test";
import { useShellAgainstService } from "../support/shellAgainstService";
import { patternImage } from "../support/images";

// A stored photo shows in the desktop window: its policy admits images from
// the service origin (and no other http host), so a card's thumbnail and the
// details' photo are really drawn.

const live = useShellAgainstService();

test("a listing's stored photo shows on its card and in its details", async () => {
  const uploaded = await fetch(`${live.service.origin}/api/photos`, {
    method: "POST",
    headers: { "Content-Type": "image/png" },
    body: new Uint8Array(patternImage(640, 480, process.pid % 251)),
  });
  expect(uploaded.status).toBe(201);
  const { url } = (await uploaded.json()) as { url: string };
  const pwid = `PWIDPHOTO${process.pid}`;
  const created = await fetch(`${live.service.origin}/api/listings`, {
    method: "POST",
    headers: { "Content-Type": "application/json" },
    body: JSON.stringify({ title: `Shell photo ${process.pid} Lamp`, pwid, marketplace: "EBAY", condition: "GOOD", price: 30, photoUrls: [url] }),
  });
  expect(created.status).toBe(201);
  const listing = (await created.json()) as { id: string };

  await live.shell.navigate("/listings");
  await live.shell.waitFor("return !!document.querySelector('[data-slot=listing-card]');");
  await live.shell.type(await live.shell.find("input[aria-label='Search listings']"), pwid);
  // The thumbnail is drawn: the web view loaded it under the window's policy.
  await live.shell.waitFor(
    "const image = document.querySelector('[data-slot=listing-card] img');" +
      "return !!image && image.complete && image.naturalWidth > 0;",
  );
  expect(await live.shell.execute<number>("return document.querySelector('[data-slot=listing-card] img').naturalWidth;")).toBe(400);

  await live.shell.navigate(`/listings/${listing.id}`);
  await live.shell.waitFor(
    "const images = [...document.querySelectorAll('main img')];" +
      "return images.length > 0 && images.every((image) => image.complete && image.naturalWidth > 0);",
  );
});
