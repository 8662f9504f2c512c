import {
  createContext,
  useContext,
  useEffect,
  useRef,
  useState,
  type ComponentProps,
  type Dispatch,
  type MouseEvent,
  type ReactNode,
  type SetStateAction,
} from "react";
import { cn } from "./cn";

type MouseEnterState = [boolean, Dispatch<SetStateAction<boolean>>];

const MouseEnterContext = createContext<MouseEnterState | undefined>(undefined);

/**
 * Shares a card's hover flag with its layers. Given a `value` it shares that pair;
 * otherwise it keeps its own flag, false at first.
 */
export function MouseEnterProvider({ value, children }: { value?: MouseEnterState; children?: ReactNode }) {
  const own = useState(false);
  return <MouseEnterContext.Provider value={value ?? own}>{children}</MouseEnterContext.Provider>;
}

/** The (hovered, setHovered) pair of the enclosing tilt card. */
export function useMouseEnter(): MouseEnterState {
  const state = useContext(MouseEnterContext);
  if (!state) throw new Error("useMouseEnter must be used within a MouseEnterProvider");
  return state;
}

/** The pointer's offset from the card's centre divided by 25 gives the tilt in degrees. */
const TILT_DIVISOR = 25;

export type TiltBounds = { left: number; top: number; width: number; height: number };

/**
 * Degrees about the vertical (rotateY) and horizontal (rotateX) axes for a pointer
 * at (x, y): the side under the pointer moves away from the viewer.
 */
export function tiltAngles(bounds: TiltBounds, x: number, y: number): { rotateX: number; rotateY: number } {
  const rotateY = (x - bounds.left - bounds.width / 2) / TILT_DIVISOR;
  const rotateX = -(y - bounds.top - bounds.height / 2) / TILT_DIVISOR;
  // Normalise -0 so that a centred pointer writes plain zeros.
  return { rotateX: rotateX || 0, rotateY: rotateY || 0 };
}

const FLAT = "rotateY(0deg) rotateX(0deg)";

export type TiltCardProps = {
  children?: ReactNode;
  /** Extra styling of the outer container (screens change its vertical padding). */
  containerClassName?: string;
  /** Extra styling of the card itself. */
  className?: string;
};

export function TiltCard({ children, containerClassName, className }: TiltCardProps) {
  const cardRef = useRef<HTMLDivElement>(null);
  const hover = useState(false);
  const [, setHovered] = hover;
  // The card's running transitions, paused while a mouse button is held.
  const held = useRef<Animation[] | null>(null);

  // The tilt is written straight to the card's style: a pointer move must not
  // re-render the card's content.
  const handleMove = (event: MouseEvent<HTMLDivElement>) => {
    const card = cardRef.current;
    if (!card || held.current) return;
    const { rotateX, rotateY } = tiltAngles(card.getBoundingClientRect(), event.clientX, event.clientY);
    card.style.transform = `rotateY(${rotateY}deg) rotateX(${rotateX}deg)`;
  };

  // A press ends on the control it began on: the tilt and the layers take
  // 200 ms to follow the pointer, and a button near the card's edge could
  // slide from under a pointer pressed at once, the release then landing on
  // the card and the click on nothing. So while a button is held the card
  // holds still where it is, and moves on when it is released.
  const holdStill = () => {
    const card = cardRef.current;
    if (!card || held.current || typeof card.getAnimations !== "function" || typeof CSSTransition === "undefined") return;
    held.current = card.getAnimations({ subtree: true }).filter((animation) => animation instanceof CSSTransition);
    for (const transition of held.current) transition.pause();
  };
  const moveOn = () => {
    for (const transition of held.current ?? []) transition.play();
    held.current = null;
  };

  const handleLeave = () => {
    moveOn();
    setHovered(false);
    if (cardRef.current) cardRef.current.style.transform = FLAT;
  };

  return (
    <MouseEnterProvider value={hover}>
      <div
        data-slot="tilt-container"
        className={cn("flex items-center justify-center py-4", containerClassName)}
        style={{ perspective: "1000px" }}
      >
        <div
          ref={cardRef}
          data-slot="tilt-card"
          className={cn(
            "relative flex max-w-full items-center justify-center transition-all duration-200 ease-linear [transform-style:preserve-3d]",
            className,
          )}
          onMouseEnter={() => setHovered(true)}
          onMouseMove={handleMove}
          onMouseDown={holdStill}
          onMouseUp={moveOn}
          onMouseLeave={handleLeave}
        >
          {children}
        </div>
      </div>
    </MouseEnterProvider>
  );
}

/**
 * Keeps its layers in the card's 3D space. The layers themselves stay flat: giving
 * their children (buttons that scale under the pointer) a 3D context of their own
 * puts them in the layer's plane, and Chromium then hands some clicks to the layer.
 */
export function TiltCardBody({ className, ...rest }: ComponentProps<"div">) {
  return <div className={cn("[transform-style:preserve-3d]", className)} {...rest} />;
}

export type TiltCardLayerProps = ComponentProps<"div"> & {
  translateX?: number;
  translateY?: number;
  translateZ?: number;
  rotateX?: number;
  rotateY?: number;
  rotateZ?: number;
};

/** The transform of a layer: its offsets and turns while the card is hovered, all zero otherwise. */
export function layerTransform(
  hovered: boolean,
  { translateX = 0, translateY = 0, translateZ = 0, rotateX = 0, rotateY = 0, rotateZ = 0 }: Omit<TiltCardLayerProps, "children">,
): string {
  const on = (value: number) => (hovered ? value : 0);
  return (
    `translateX(${on(translateX)}px) translateY(${on(translateY)}px) translateZ(${on(translateZ)}px) ` +
    `rotateX(${on(rotateX)}deg) rotateY(${on(rotateY)}deg) rotateZ(${on(rotateZ)}deg)`
  );
}

/** How long a layer takes to sink back after the pointer leaves (its transition). */
const SETTLE_MS = 200;

/**
 * False while the card is hovered and for SETTLE_MS after the pointer leaves;
 * true once the layer has sunk back flat. A pointer that comes back in the
 * meantime starts the wait over on its next exit.
 */
function useSettled(hovered: boolean): boolean {
  const [settled, setSettled] = useState(true);
  if (hovered && settled) setSettled(false);
  useEffect(() => {
    if (hovered || settled) return;
    const timer = setTimeout(() => setSettled(true), SETTLE_MS);
    return () => clearTimeout(timer);
  }, [hovered, settled]);
  return settled;
}

export function TiltCardLayer({
  translateX,
  translateY,
  translateZ,
  rotateX,
  rotateY,
  rotateZ,
  className,
  style,
  ...rest
}: TiltCardLayerProps) {
  const [hovered] = useMouseEnter();
  const settled = useSettled(hovered);
  // A layer at rest writes no transform at all: even a zero one costs a
  // compositing layer per card. The zero transform is kept while the layer
  // eases back, so the transition has somewhere to go.
  const transform = settled
    ? undefined
    : layerTransform(hovered, { translateX, translateY, translateZ, rotateX, rotateY, rotateZ });
  return (
    <div
      className={cn("w-fit transition duration-200 ease-linear", className)}
      style={transform === undefined ? style : { ...style, transform }}
      {...rest}
    />
  );
}
