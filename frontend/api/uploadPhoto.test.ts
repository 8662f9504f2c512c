import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { ApiError, uploadPhoto, type UploadProgress } from "./client";
import { FakeRequest } from "./fakeUploadRequest";

const PHOTO = { id: "f".repeat(64), url: `/photos/${"f".repeat(64)}`, width: 8, height: 6, bytes: 120 };

beforeEach(() => {
  FakeRequest.last = undefined;
  FakeRequest.all = [];
  vi.stubGlobal("XMLHttpRequest", FakeRequest);
});

afterEach(() => {
  vi.unstubAllGlobals();
});

const sent = () => FakeRequest.last as FakeRequest;

describe("uploadPhoto", () => {
  it("posts the file's bytes to /photos with its type", async () => {
    const file = new File([new Uint8Array([1, 2, 3])], "a.png", { type: "image/png" });
    const upload = uploadPhoto(file);
    expect(sent().method).toBe("POST");
    expect(sent().url).toBe("/api/photos");
    expect(sent().headers["Content-Type"]).toBe("image/png");
    expect(sent().body).toBe(file);
    sent().answer(201, JSON.stringify(PHOTO));
    await expect(upload).resolves.toEqual(PHOTO);
  });

  it("completes with the stored photo when the same image was stored before", async () => {
    const upload = uploadPhoto(new Blob([new Uint8Array([1])], { type: "image/jpeg" }));
    sent().answer(200, JSON.stringify(PHOTO));
    await expect(upload).resolves.toEqual(PHOTO);
  });

  // A file the system gave no type goes by its name, else as a JPEG.
  const untyped: [string, string][] = [
    ["IMG_1.HEIC", "image/heic"],
    ["shot.heif", "image/heic"],
    ["a.webp", "image/webp"],
    ["a.png", "image/png"],
    ["scan", "image/jpeg"],
  ];
  it.each(untyped)("an untyped %s is sent as %s", (name, type) => {
    void uploadPhoto(new File([new Uint8Array([1])], name)).catch(() => undefined);
    expect(sent().headers["Content-Type"]).toBe(type);
  });

  it("reports the upload's progress", async () => {
    const seen: UploadProgress[] = [];
    const upload = uploadPhoto(new Blob([new Uint8Array(10)], { type: "image/jpeg" }), (progress) => seen.push(progress));
    sent().progress(4, 10);
    sent().progress(10, 10);
    sent().progress(3, 0, false);
    sent().answer(201, JSON.stringify(PHOTO));
    await upload;
    expect(seen).toEqual([
      { sent: 4, total: 10 },
      { sent: 10, total: 10 },
      { sent: 3, total: 10 },
    ]);
  });

  const refusals: [number, string, string][] = [
    [400, JSON.stringify({ message: "The body is not an image" }), "The body is not an image"],
    [413, JSON.stringify({ message: "The request body is larger than 25 MiB" }), "The request body is larger than 25 MiB"],
    [502, "<html>bad gateway</html>", "Request failed"],
  ];
  it.each(refusals)("a %i refusal is an ApiError saying %#", async (status, body, message) => {
    const upload = uploadPhoto(new Blob([new Uint8Array(1)], { type: "image/jpeg" }));
    sent().answer(status, body);
    const error = await upload.catch((caught: unknown) => caught);
    expect(error).toBeInstanceOf(ApiError);
    expect(error).toMatchObject({ status, message });
  });

  it("fails on a success without a photo in it", async () => {
    const upload = uploadPhoto(new Blob([new Uint8Array(1)], { type: "image/jpeg" }));
    sent().answer(201, "");
    await expect(upload).rejects.toThrow("The service sent no data for POST /photos");
  });

  it("fails as a transport failure when the connection breaks", async () => {
    const upload = uploadPhoto(new Blob([new Uint8Array(1)], { type: "image/jpeg" }));
    sent().fail();
    await expect(upload).rejects.toBeInstanceOf(TypeError);
  });
});
