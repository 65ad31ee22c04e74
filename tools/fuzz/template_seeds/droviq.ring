droviq
ring
<DqItem itemId="ring" model="dq_ring" itemClass="ClickableInGameItem" colliderSize="0.82 0.29 0.89" colliderCenter="0.0 0.06 0.03"/>
