import { LOGO_MAX_BYTES, LOGO_MAX_SIDE, logoSize } from './logo-size';

function readAsDataUrl(file: File): Promise<string> {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => resolve(String(reader.result));
    reader.onerror = () => reject(reader.error ?? new Error(`Could not read ${file.name}`));
    reader.readAsDataURL(file);
  });
}

function decode(file: File): Promise<HTMLImageElement> {
  const url = URL.createObjectURL(file);
  return new Promise<HTMLImageElement>((resolve, reject) => {
    const image = new Image();
    image.onload = () => resolve(image);
    image.onerror = () => reject(new Error(`${file.name} is not an image that can be shown: choose a PNG, JPG or SVG file`));
    image.src = url;
  }).finally(() => URL.revokeObjectURL(url));
}

/**
 * A chosen logo as the data URL stored with the meeting. Any image is taken; one larger than the
 * screens, the printouts and the LAN need is scaled to fit and encoded again (a JPEG as a JPEG,
 * anything else as a PNG, which keeps transparency). A file that is not an image is refused.
 */
export async function readLogo(file: File): Promise<string> {
  const image = await decode(file);
  // A drawing without a size of its own (an SVG with only a view box) is drawn at the largest size.
  const width = image.naturalWidth || LOGO_MAX_SIDE;
  const height = image.naturalHeight || LOGO_MAX_SIDE;
  const size = logoSize(width, height);
  if (file.size <= LOGO_MAX_BYTES && size.width === width && size.height === height) return readAsDataUrl(file);

  const canvas = document.createElement('canvas');
  canvas.width = size.width;
  canvas.height = size.height;
  canvas.getContext('2d')!.drawImage(image, 0, 0, size.width, size.height);
  return file.type === 'image/jpeg' ? canvas.toDataURL('image/jpeg', 0.9) : canvas.toDataURL('image/png');
}
